# kuvel_module(NAME SOURCES ... USES module ... LIBS target ...)
# One static library per module. USES names lower-level modules only; src/README.md keeps the
# same list, so a module never reaches upward or sideways.
function(kuvel_module name)
  cmake_parse_arguments(M "" "" "SOURCES;USES;LIBS" ${ARGN})
  add_library(kuvel_${name} STATIC ${M_SOURCES})
  target_include_directories(kuvel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  foreach(dep IN LISTS M_USES)
    target_link_libraries(kuvel_${name} PUBLIC kuvel_${dep})
  endforeach()
  target_link_libraries(kuvel_${name} PUBLIC ${M_LIBS})
endfunction()

# kuvel_test(NAME SOURCES ... LIBS ...): one GoogleTest executable, cases registered with ctest
# under the label `unit` (the set that also runs under the sanitizers).
function(kuvel_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  add_dependencies(unit_tests ${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES LABELS unit ${T_PROPERTIES})
endfunction()
include(GoogleTest)
add_custom_target(unit_tests)
