# vl_add_test(<name> SOURCES <files...> LIBS <targets...>)
#
# One GoogleTest executable, its cases registered with CTest. Tests find the
# suite's programs through VL_BIN and the shared vendor data through
# VL_SHARED (absent on machines without it: such tests skip). The shared
# folder sits beside the source tree unless VL_SHARED_DIR names another
# (a worktree one level deeper, for instance).
set(VL_SHARED_DIR "${CMAKE_SOURCE_DIR}/../shared" CACHE PATH "Folder of the shared vendor data and specification")
find_package(GTest REQUIRED)
include(GoogleTest)

function(vl_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} vl_testsupport GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
  # The discovered tests get their environment from a file that CTest reads
  # after the discovery: a list handed to gtest_discover_tests' PROPERTIES
  # loses every entry but the first.
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_env.cmake)
  file(WRITE ${env_file} "if(${name}_TESTS)
  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT
    [==[VL_BIN=${CMAKE_BINARY_DIR}/bin;VL_SHARED=${VL_SHARED_DIR};VL_SOURCE=${CMAKE_SOURCE_DIR}]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()

# vl_add_library(<name> [DEPS <targets...>])
#
# A static library of every .cpp file in the calling folder; headers are
# included as "<folder>/<file>.h" from lib/ (or from the source root for the
# program folders).
function(vl_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/lib ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/lib ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()
