# Module targets: one static library per top folder, its sources globbed, its unit tests gathered for
# the test executable, and its allowed includes checked on every build.
include(${CMAKE_CURRENT_LIST_DIR}/module_layers.cmake)

function(ampora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  # In a combined unit every .cpp after the first counts as a header, and g++ 12 then warns about
  # coroutine frames of functions in anonymous namespaces, which is harmless there.
  if(AMPORA_UNITY_BUILD)
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  # g++ 12 pairs an awaitable frame's sized operator delete with the wrong allocation function when
  # it inlines a coroutine's frame release, depending on what else shares the unit: a false alarm.
  target_compile_options(${target} PRIVATE -Wno-mismatched-new-delete)
  # g++ 12 at -O3 (Release) follows inlined library code past what it can prove and reports copies, sizes,
  # indexes and frees no call can reach (-Wrestrict, -Wstringop-overflow, -Warray-bounds, -Wfree-nonheap-object,
  # in std::string's concatenations, std::function and the tests' pointer arithmetic): false alarms, kept as
  # warnings only, so a Release build is not stopped by them.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Wno-error=restrict -Wno-error=stringop-overflow
      -Wno-error=array-bounds -Wno-error=free-nonheap-object>)
  endif()
  if(AMPORA_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The unit tests of every module, built into one executable by tests/CMakeLists.txt.
set_property(GLOBAL PROPERTY AMPORA_UNIT_TEST_SOURCES "")

# Every module source is an input of the layer check, so an edited include is checked at the next build.
set(layer_inputs)
foreach(module IN LISTS AMPORA_LAYER_MODULES)
  file(GLOB_RECURSE module_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${module}/*.h ${CMAKE_SOURCE_DIR}/${module}/*.cpp)
  list(FILTER module_files EXCLUDE REGEX "/node_modules/")
  list(APPEND layer_inputs ${module_files})
endforeach()
set(layer_stamp ${CMAKE_BINARY_DIR}/module_layers.stamp)
add_custom_command(
  OUTPUT ${layer_stamp}
  COMMAND ${CMAKE_COMMAND} -DAMPORA_SOURCE_ROOT=${CMAKE_SOURCE_DIR} -DAMPORA_LAYER_STAMP=${layer_stamp}
          -P ${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake
  DEPENDS ${layer_inputs} ${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake ${CMAKE_CURRENT_LIST_DIR}/module_layers.cmake
  COMMENT "Checking that no module includes a layer above its own"
  VERBATIM)
add_custom_target(ampora_module_layers DEPENDS ${layer_stamp})
# A configure that sees an upward include stops at once, before anything compiles.
execute_process(
  COMMAND ${CMAKE_COMMAND} -DAMPORA_SOURCE_ROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake
  RESULT_VARIABLE layer_result)
if(NOT layer_result EQUAL 0)
  message(FATAL_ERROR "Fix the includes above: each module may include only the modules below it.")
endif()

# ampora_module(<name> [DEPENDS <module>...]) -> static library ampora_<name> from <name>/**/*.cpp.
function(ampora_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPENDS")
  set(declared ${name})
  foreach(dependency IN LISTS arg_DEPENDS)
    list(APPEND declared ${dependency} ${AMPORA_LAYER_${dependency}})
  endforeach()
  foreach(allowed IN LISTS AMPORA_LAYER_${name})
    if(NOT allowed IN_LIST declared)
      message(FATAL_ERROR "Module ${name} may include ${allowed} (cmake/module_layers.cmake) but does not depend on it")
    endif()
  endforeach()

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/node_modules/")
  set(tests ${sources})
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "/app/main\\.cpp$")
  # The files the companion shares are built once, in ampora_shared.
  foreach(shared IN LISTS AMPORA_SHARED_SOURCES)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${shared})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY AMPORA_UNIT_TEST_SOURCES ${tests})

  add_library(ampora_${name} STATIC ${sources})
  target_include_directories(ampora_${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_compile_definitions(ampora_${name} PUBLIC BOOST_ASIO_NO_DEPRECATED)
  foreach(dependency IN LISTS arg_DEPENDS)
    target_link_libraries(ampora_${name} PUBLIC ampora_${dependency})
  endforeach()
  target_link_libraries(ampora_${name} PUBLIC ampora_shared)
  add_dependencies(ampora_${name} ampora_module_layers)
  if(name STREQUAL "platform")
    target_precompile_headers(ampora_platform PRIVATE ${CMAKE_SOURCE_DIR}/cmake/precompiled.h)
  else()
    target_precompile_headers(ampora_${name} REUSE_FROM ampora_platform)
  endif()
  set_target_properties(ampora_${name} PROPERTIES UNITY_BUILD ${AMPORA_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE 8)
  ampora_warnings(ampora_${name})
endfunction()
