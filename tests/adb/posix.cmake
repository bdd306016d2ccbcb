# Stand-in adb scripts, signals and the real Debian server: POSIX only.
vmx_add_gtest(adb_client_posix_test SOURCES client_posix_test.cpp LIBS vmx_adb carsim_fixture
              NETNS TIMEOUT 120)
add_dependencies(adb_client_posix_test carsim)
vmx_add_gtest(adb_real_server_test SOURCES real_server_test.cpp LIBS vmx_adb NETNS TIMEOUT 120)
