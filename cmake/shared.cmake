# What the program and the energy-provider companion both need (JSON, UTC days, the proxy feed
# records, the registered bidding zones), built once without GTK or WebKit so that both link it.
set(AMPORA_SHARED_SOURCES
  platform/json/append.cpp
  platform/json/json.cpp
  platform/json/record_reader.cpp
  platform/json/text_writer.cpp
  platform/json/value_reader.cpp
  platform/json/node_allocator.cpp
  platform/json/value_teardown.cpp
  platform/process/initial_environment.cpp
  platform/text/utf8.cpp
  platform/uuid/uuid.cpp
  platform/time/utc.cpp
  energy/services/feeds.cpp
  energy/sources/board_registry.cpp
  energy/sources/registered_zones.cpp)
list(TRANSFORM AMPORA_SHARED_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE shared_paths)
add_library(ampora_shared STATIC ${shared_paths})
target_include_directories(ampora_shared PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(ampora_shared PUBLIC BOOST_ASIO_NO_DEPRECATED)
target_link_libraries(ampora_shared PUBLIC nlohmann_json::nlohmann_json Threads::Threads)
# The board registry is linked in as the file it is, and read on first use.
set(board_registry_file ${CMAKE_SOURCE_DIR}/energy/sources/data/board_registry.json)
set_source_files_properties(${CMAKE_SOURCE_DIR}/energy/sources/board_registry.cpp PROPERTIES
  COMPILE_DEFINITIONS "AMPORA_BOARD_REGISTRY=\"${board_registry_file}\""
  OBJECT_DEPENDS ${board_registry_file}
  SKIP_UNITY_BUILD_INCLUSION ON)
set_target_properties(ampora_shared PROPERTIES UNITY_BUILD ${AMPORA_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE 8)
ampora_warnings(ampora_shared)
