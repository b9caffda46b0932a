# The supervisor and single-instance guard under Wine (see tests/host/windows.cmake).
add_executable(instance_probe instance_probe_win32.cpp ${KUVEL_UTF8_MANIFEST})
target_link_libraries(instance_probe PRIVATE kuvel_app)
add_dependencies(windows_tests instance_probe)

kuvel_windows_test(app_windows_tests SOURCES app_win32_test.cpp LIBS kuvel_app)
add_dependencies(app_windows_tests instance_probe)
