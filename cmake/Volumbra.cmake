# Environment of every test run: headless Qt and the sanitizers' settings.
# Debian's own programs come first, so that python3 is the one whose
# modules deps.sh installs, not a per-user interpreter found earlier.
set(VOLUMBRA_TEST_ENVIRONMENT
  "PATH=/usr/bin:/bin:$ENV{PATH};QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp;ASAN_OPTIONS=detect_odr_violation=2;UBSAN_OPTIONS=print_stacktrace=1")

# What each long test took (seconds), so that ctest starts the longest first
# on a fresh clone, where it has no times of its own yet; two tests waiting
# on the same one at the end would leave the other core idle.
set(VOLUMBRA_TEST_COSTS
  app=570 controls=430 editors=320 workspace=240 document=165 journeys_new_book_en=140 journeys_new_book_he=140
  orders=115 journeys_order_he=70 platform=65 journeys_templates_en=57 journeys_templates_he=57 journeys_order_en=55
  graphics=50 core=40 journeys_calendar_en=38 journeys_calendar_he=35 journeys_reopen_en=30 journeys_reopen_he=30
  install=25 checkout=20)
# A test program's time-out: ctest's, and the program's own deadline
# (VOLUMBRA_TEST_TIMEOUT, tests/support/test_support.h), by which its waits
# end so that it fails by itself, showing what it saw, before ctest kills it.
function(volumbra_test_timeout test seconds)
  set_tests_properties(${test} PROPERTIES TIMEOUT ${seconds}
    ENVIRONMENT "${VOLUMBRA_TEST_ENVIRONMENT};VOLUMBRA_TEST_TIMEOUT=${seconds}")
endfunction()

function(volumbra_test_cost test)
  foreach(entry IN LISTS VOLUMBRA_TEST_COSTS)
    if(entry MATCHES "^${test}=([0-9]+)$")
      set_tests_properties(${test} PROPERTIES COST ${CMAKE_MATCH_1})
    endif()
  endforeach()
endfunction()

# volumbra_module(<name> [LINK <targets...>] [WIDGETS])
#
# One library per subsystem folder. Sources are found by name so that a new
# unit needs no CMake edit:
#   *.cpp, *.h, *.ui, *.qrc         the library (outside any tests/ folder)
#   *_tests.cpp and tests/**.cpp    the subsystem's one test executable
#   *_edition_tests.cpp             tests that read the built demo edition, in
#                                   an executable of their own (<name>_edition)
#                                   so that the main one needs only the library
#   *_benchmark.cpp                 the subsystem's benchmark executable
#   *_fuzzer.cpp                    one libFuzzer target each
#   *_gui_driver.cpp                the suite's GUI driver program
#                                   (tests/support/gui_session.h)
# The test executable <test>_tests of module Module from the sources after
# Widgets (true for a module that needs the widgets' test main), registered
# with CTest as <test>.
function(volumbra_test_executable module test widgets)
  add_executable(${test}_tests ${ARGN})
  if(widgets)
    target_link_libraries(${test}_tests PRIVATE ${module} volumbra_test_main_widgets)
  else()
    target_link_libraries(${test}_tests PRIVATE ${module} volumbra_test_main)
  endif()
  target_precompile_headers(${test}_tests PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch_tests.h)
  add_test(NAME ${test} COMMAND ${test}_tests)
  # A screen suite on two cores shared with a parallel build runs well over
  # half an hour.
  volumbra_test_timeout(${test} 3600)
  volumbra_test_cost(${test})
endfunction()

function(volumbra_module name)
  cmake_parse_arguments(ARG "WIDGETS" "" "LINK" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})

  file(GLOB_RECURSE all_cpp CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB_RECURSE all_res CONFIGURE_DEPENDS ${dir}/*.ui ${dir}/*.qrc)
  # Headers join the library so that AUTOMOC sees their Q_OBJECT classes.
  file(GLOB_RECURSE all_hdr CONFIGURE_DEPENDS ${dir}/*.h)
  set(lib_src "")
  set(test_src "")
  set(bench_src "")
  set(fuzz_src "")
  set(driver_src "")
  set(edition_test_src "")
  foreach(f IN LISTS all_cpp all_res all_hdr)
    file(RELATIVE_PATH rel ${dir} ${f})
    if(rel MATCHES "_fuzzer\\.cpp$")
      list(APPEND fuzz_src ${f})
    elseif(rel MATCHES "_gui_driver\\.cpp$")
      list(APPEND driver_src ${f})
    elseif(rel MATCHES "_benchmark\\.cpp$")
      list(APPEND bench_src ${f})
    elseif(rel MATCHES "_edition_tests\\.cpp$")
      list(APPEND edition_test_src ${f})
    elseif(rel MATCHES "_tests\\.cpp$" OR rel MATCHES "(^|/)tests/")
      list(APPEND test_src ${f})
    else()
      list(APPEND lib_src ${f})
    endif()
  endforeach()

  if(lib_src)
    add_library(${name} STATIC ${lib_src})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
    if(ARG_WIDGETS)
      target_link_libraries(${name} PUBLIC Qt6::Widgets)
      target_precompile_headers(${name} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch_widgets.h)
    else()
      target_precompile_headers(${name} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch_core.h)
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
    if(ARG_WIDGETS)
      target_link_libraries(${name} INTERFACE Qt6::Widgets)
    endif()
  endif()

  if(VOLUMBRA_TESTS AND test_src)
    volumbra_test_executable(${name} ${name} "${ARG_WIDGETS}" ${test_src})
    if(driver_src)
      add_executable(${name}_gui_driver ${driver_src})
      target_link_libraries(${name}_gui_driver PRIVATE ${name} volumbra_gui_driver_main)
      target_precompile_headers(${name}_gui_driver PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch_widgets.h)
      add_dependencies(${name}_tests ${name}_gui_driver edition)
    endif()
  endif()

  if(VOLUMBRA_TESTS AND edition_test_src)
    volumbra_test_executable(${name} ${name}_edition "${ARG_WIDGETS}" ${edition_test_src})
    add_dependencies(${name}_edition_tests edition)
  endif()

  if(VOLUMBRA_BENCHMARKS AND bench_src)
    add_executable(${name}_benchmarks ${bench_src})
    if(ARG_WIDGETS)
      target_link_libraries(${name}_benchmarks PRIVATE ${name} volumbra_bench_support_widgets benchmark::benchmark)
    else()
      target_link_libraries(${name}_benchmarks PRIVATE ${name} volumbra_bench_support benchmark::benchmark)
    endif()
  endif()

  if(VOLUMBRA_FUZZ)
    foreach(f IN LISTS fuzz_src)
      get_filename_component(fname ${f} NAME_WE)
      add_executable(${fname} ${f})
      target_link_libraries(${fname} PRIVATE ${name})
      target_link_options(${fname} PRIVATE -fsanitize=fuzzer)
    endforeach()
  endif()
endfunction()
