# The Windows host's tests, run under Wine by scripts/test-windows (inside a loopback-only network
# namespace, with a private CUPS server for the printer cases).
add_custom_target(windows_tests)

function(kuvel_windows_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${KUVEL_UTF8_MANIFEST})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/host)
  add_dependencies(windows_tests ${name})
  add_test(NAME ${name} COMMAND ${name})
endfunction()

add_executable(disk_store_writer disk_store_writer_win32.cpp)
target_link_libraries(disk_store_writer PRIVATE kuvel_host)
add_dependencies(windows_tests disk_store_writer kuvel-hostctl)

kuvel_windows_test(host_windows_tests
  SOURCES disk_store_win32_test.cpp host_commands_win32_test.cpp kiosk_lock_test.cpp
  LIBS kuvel_host)
add_dependencies(host_windows_tests disk_store_writer)

kuvel_windows_test(printers_windows_tests SOURCES printers_win32_test.cpp LIBS kuvel_host ws2_32)

# kuvel-hostctl.exe as a technician runs it: the store's file in the Wine user's roaming folder.
add_test(NAME hostctl_windows COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/hostctl_windows_test.sh $<TARGET_FILE:kuvel-hostctl>)
