# Helpers so each folder's CMakeLists.txt stays two lines long.

# flowmill_library(NAME DEPS...): static library fm_NAME from every .cpp in the folder.
function(flowmill_library name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
                                              ${CMAKE_CURRENT_SOURCE_DIR}/*.h
                                              ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(fm_${name} STATIC ${sources})
  target_include_directories(fm_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(fm_${name} PUBLIC ${ARGN} Threads::Threads)
endfunction()

# flowmill_tests(NAME [QT_WIDGETS] DEPS...): one test binary test_NAME from every *Test.cpp
# in the folder; each test case is its own CTest test. QT_WIDGETS gives the binary a
# QApplication on the offscreen platform instead of a QCoreApplication.
function(flowmill_tests name)
  cmake_parse_arguments(ARG "QT_WIDGETS" "" "" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
                                      ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(test_${name} ${sources})
  if(ARG_QT_WIDGETS)
    target_link_libraries(test_${name} PRIVATE fm_testmain_widgets)
  else()
    target_link_libraries(test_${name} PRIVATE fm_testmain_core)
  endif()
  target_link_libraries(test_${name} PRIVATE ${ARG_UNPARSED_ARGUMENTS} GTest::gtest GTest::gmock)
  # The code under test keeps its optimization; the tests' own code compiles in half the time without.
  target_compile_options(test_${name} PRIVATE -O0)
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# flowmill_tool(NAME DEPS...): command-line tool NAME from every .cpp in the folder.
function(flowmill_tool name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN})
endfunction()

# flowmill_no_unity(FILES...): files of this folder compiled on their own in the unity build (their
# file-local names clash with a neighbour's).
function(flowmill_no_unity)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
