# Stand-in adb scripts: POSIX only.
vmx_add_gtest(adb_server_start_test
  SOURCES adb_server_start_test.cpp
  LIBS vmx_vehicle carsim_fixture
  NETNS TIMEOUT 120)
