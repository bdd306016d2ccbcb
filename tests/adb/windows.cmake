# carsim.exe met as the program meets adb.exe: started, detached, ended.
vmx_add_gtest(carsim_windows_test SOURCES windows_carsim_test.cpp
              LIBS vmx_os vmx_windows_test_support NETNS TIMEOUT 60)
# Found beside the test, as the program finds its tools beside itself.
add_custom_command(TARGET carsim_windows_test POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:carsim> $<TARGET_FILE_DIR:carsim_windows_test>)
add_dependencies(carsim_windows_test carsim)
