# Every outside library the program links, gathered into one interface target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Boost 1.81.0 EXACT CONFIG REQUIRED COMPONENTS filesystem)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(CURL REQUIRED)
find_package(date CONFIG REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
# International host names in addresses are mapped by UTS 46.
pkg_check_modules(IDN2 REQUIRED IMPORTED_TARGET libidn2)
pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
pkg_check_modules(TOMLPLUSPLUS REQUIRED IMPORTED_TARGET tomlplusplus)
# Screenshots are resized in-process.
pkg_check_modules(GDKPIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
# GTK and WebKitGTK: only the windowed shell's own files see their headers (see CMakeLists.txt).
pkg_check_modules(WEBKIT REQUIRED gtk+-3.0 webkit2gtk-4.1)

add_library(ampora_dependencies INTERFACE)
target_link_libraries(ampora_dependencies INTERFACE
  Boost::headers Boost::filesystem nlohmann_json::nlohmann_json CURL::libcurl date::date date::date-tz
  PkgConfig::SODIUM PkgConfig::BROTLI PkgConfig::ZLIB PkgConfig::ICU PkgConfig::IDN2 PkgConfig::SECRET PkgConfig::TESSERACT
  PkgConfig::LIBARCHIVE PkgConfig::TOMLPLUSPLUS PkgConfig::GDKPIXBUF Threads::Threads)
