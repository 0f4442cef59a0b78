# The page's built files, Brotli-compressed at build time into one blob linked into the program.
# The page build (ui/dist) is used when present; until then the minimal pages in ui/static.
add_executable(ampora_pack_assets tools/pack_assets.cpp)
target_link_libraries(ampora_pack_assets PRIVATE PkgConfig::BROTLI)
target_compile_features(ampora_pack_assets PRIVATE cxx_std_23)

if(NOT DEFINED AMPORA_ASSET_DIR)
  if(EXISTS ${CMAKE_SOURCE_DIR}/ui/package.json)
    set(AMPORA_ASSET_DIR ${CMAKE_SOURCE_DIR}/ui/dist)
  else()
    set(AMPORA_ASSET_DIR ${CMAKE_SOURCE_DIR}/ui/static)
  endif()
endif()

set(asset_out ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${asset_out})
if(NOT DEFINED AMPORA_ASSET_DEPENDS)
  file(GLOB_RECURSE AMPORA_ASSET_DEPENDS CONFIGURE_DEPENDS ${AMPORA_ASSET_DIR}/*)
endif()
add_custom_command(
  OUTPUT ${asset_out}/embedded_assets.cpp ${asset_out}/embedded_assets.bin
  COMMAND ampora_pack_assets ${AMPORA_ASSET_DIR} ${asset_out}/embedded_assets.bin ${asset_out}/embedded_assets.cpp
  DEPENDS ampora_pack_assets ${AMPORA_ASSET_DEPENDS}
  COMMENT "Packing the page's assets"
  VERBATIM)
set(AMPORA_ASSET_SOURCES ${asset_out}/embedded_assets.cpp)
