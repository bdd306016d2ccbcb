# Whole removal runs: the program, with carsim as its ADB tools, the test
# update server and its waits shortened, in tmux against scripted cars.
find_package(nlohmann_json 3 REQUIRED)
set(VMX_RUN_TIME_DIVISOR 30)
vmx_carsim_program(vmxuninstaller_carsim UPKEEP vmx_upkeep_testhost
                   SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/short_clock.cpp)
target_compile_definitions(vmxuninstaller_carsim PRIVATE
  VMX_RUN_TIME_DIVISOR=${VMX_RUN_TIME_DIVISOR})

vmx_add_gtest(vmxuninstaller_removal_runs_test
  SOURCES removal_runs_test.cpp ${CMAKE_SOURCE_DIR}/tests/upkeep/update_server.cpp
  LIBS vmx_upkeep_test_support nlohmann_json::nlohmann_json
  NETNS TIMEOUT 420)
add_dependencies(vmxuninstaller_removal_runs_test vmxuninstaller_carsim upkeep_test_certs)
target_include_directories(vmxuninstaller_removal_runs_test PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/upkeep)
target_compile_definitions(vmxuninstaller_removal_runs_test PRIVATE
  VMX_CARSIM_PROGRAM="$<TARGET_FILE:vmxuninstaller_carsim>"
  VMX_SCENARIO_DIR="${CMAKE_CURRENT_SOURCE_DIR}/scenarios"
  VMX_SHIPPED_SCENARIO_DIR="${CMAKE_SOURCE_DIR}/tools/carsim/scenarios"
  VMX_RUN_TIME_DIVISOR=${VMX_RUN_TIME_DIVISOR}
  UPKEEP_CERT_DIR="${CMAKE_BINARY_DIR}/tests/upkeep/certs" VMX_TEST_PORT=18443
  UPKEEP_SERVER_SCRIPT="${CMAKE_SOURCE_DIR}/tests/upkeep/https_server.py"
  UPKEEP_PYTHON="${UPKEEP_PYTHON}")
