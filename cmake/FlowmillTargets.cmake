# Helpers so each folder's CMakeLists.txt stays two lines long.

# flowmill_library(NAME DEPS...): static library fm_NAME from every .cpp in the folder.
function(flowmill_library name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
                                              ${CMAKE_CURRENT_SOURCE_DIR}/*.h
                                              ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(fm_${name} STATIC ${sources})
  target_include_directories(fm_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(fm_${name} PUBLIC ${ARGN} Threads::Threads)
  flowmill_batch_later(fm_${name})
endfunction()

# flowmill_tests(NAME [QT_WIDGETS] [OWN_PROCESS] DEPS...): one test binary test_NAME from every
# *Test.cpp in the folder. QT_WIDGETS gives the binary a QApplication on the offscreen platform
# instead of a QCoreApplication. CTest runs the binary in FLOWMILL_TEST_SHARDS slices (GoogleTest's
# sharding), each one process: a process per test case cost more than the tests themselves, above all
# under the sanitizers. OWN_PROCESS, or FLOWMILL_TEST_SHARDS=0, makes each test case its own CTest test
# (binaries whose cases start the program in-process need it).
set(FLOWMILL_TEST_SHARDS 4 CACHE STRING "CTest tests per test binary; 0: one per test case")
function(flowmill_tests name)
  cmake_parse_arguments(ARG "QT_WIDGETS;OWN_PROCESS" "" "" ${ARGN})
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
  if(ARG_OWN_PROCESS OR FLOWMILL_TEST_SHARDS LESS_EQUAL 0)
    gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  else()
    math(EXPR last "${FLOWMILL_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}/${shard} COMMAND test_${name})
      set_tests_properties(${name}/${shard} PROPERTIES TIMEOUT 900 ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${FLOWMILL_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  endif()
  flowmill_batch_later(test_${name})
endfunction()

# flowmill_tool(NAME DEPS...): command-line tool NAME from every .cpp in the folder.
function(flowmill_tool name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN})
  flowmill_batch_later(${name})
endfunction()

# flowmill_no_unity(FILES...): files of this folder compiled on their own in the unity build (their
# file-local names clash with a neighbour's).
function(flowmill_no_unity)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Unity batches: a target's .cpp files compiled FLOWMILL_UNITY_BATCH at a time, through generated
# files that include them by a path relative to themselves. (CMake's own unity build names them by
# absolute path, so a batch compiled in another clone of the checkout never matched in the compiler
# cache's direct mode.) Left out: files marked by flowmill_no_unity, files that include their own
# moc output, and targets with FLOWMILL_NO_BATCH set. Runs when the folder is done, after its
# flowmill_no_unity lines.
set(FLOWMILL_UNITY_BATCH 16)
function(flowmill_batch_later target)
  if(FLOWMILL_UNITY)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL flowmill_batch [[${target}]])")
  endif()
endfunction()

function(flowmill_batch target)
  get_target_property(no_batch ${target} FLOWMILL_NO_BATCH)
  if(no_batch)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_batches)
  set(batched "")
  set(content "")
  set(count 0)
  set(index 0)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_source_file_property(skip ${path} SKIP_UNITY_BUILD_INCLUSION)
    file(STRINGS ${path} own_moc REGEX "#include \".*moc")
    if(skip OR own_moc)
      continue()
    endif()
    file(RELATIVE_PATH relative ${dir} ${path})
    string(APPEND content "#include \"${relative}\"\n")
    list(APPEND batched ${path})
    math(EXPR count "${count} + 1")
    if(count EQUAL FLOWMILL_UNITY_BATCH)
      file(CONFIGURE OUTPUT ${dir}/batch_${index}.cpp CONTENT "${content}" @ONLY)
      target_sources(${target} PRIVATE ${dir}/batch_${index}.cpp)
      math(EXPR index "${index} + 1")
      set(content "")
      set(count 0)
    endif()
  endforeach()
  if(count GREATER 0)
    file(CONFIGURE OUTPUT ${dir}/batch_${index}.cpp CONTENT "${content}" @ONLY)
    target_sources(${target} PRIVATE ${dir}/batch_${index}.cpp)
  endif()
  if(batched)
    set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
  endif()
endfunction()
