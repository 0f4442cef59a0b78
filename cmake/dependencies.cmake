# Every outside library the program links, gathered into one interface target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Boost 1.81.0 EXACT CONFIG REQUIRED COMPONENTS filesystem)
find_package(nlohmann_json 3.11 REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)

add_library(ampora_dependencies INTERFACE)
target_link_libraries(ampora_dependencies INTERFACE
  Boost::headers Boost::filesystem nlohmann_json::nlohmann_json
  PkgConfig::SODIUM PkgConfig::BROTLI Threads::Threads)
