# pz_add_library(name folder... DEPS ...): one static library made of every source below the
# given folders, so each folder owns its sources without touching a shared list.
function(pz_add_library name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;DEPS" ${ARGN})
  set(sources)
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.c)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  target_compile_options(${name} PRIVATE ${PZ_WARNINGS})
endfunction()

# pz_add_test(name folder [SHARDS n] DEPS ...): one GoogleTest executable for every test source in
# a folder. CTest runs it as `n` processes (GoogleTest's sharding), not one process per test:
# starting a sanitizer build of an executable that links MuPDF and Qt costs more than most of its
# tests. A failing shard's output names every failed test.
function(pz_add_test name folder)
  cmake_parse_arguments(ARG "" "SHARDS" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${PZ_WARNINGS})
  target_compile_definitions(${name} PRIVATE
    PZ_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    PZ_CORPUS_DIR="${PROJECT_SOURCE_DIR}/tests/data/malformed")
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(index RANGE ${last})
    set(test ${name}.shard-${index})
    add_test(NAME ${test} COMMAND ${name} --gtest_filter=-*Screenshot*)
    set_tests_properties(${test} PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
  endforeach()
  # Tests named "Screenshot..." (test or suite) write the pictures under docs/: they carry the
  # label "screenshot", stay out of the ordinary runs (CMakePresets.json) and run one by one
  # through scripts/screenshots.sh, which gives them a display and PZ_SCREENSHOT_DIR.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "*Screenshot*"
    PROPERTIES LABELS screenshot)
endfunction()
