# Whole removal runs: the program, with carsim as its ADB tools, the test
# update server and its waits shortened, in tmux against scripted cars.
find_package(nlohmann_json 3 REQUIRED)
# What both hosts' runs are told of the cars and the update server.
set(VMX_RUNS_DEFINITIONS
  VMX_SCENARIO_DIR="${CMAKE_CURRENT_SOURCE_DIR}/scenarios"
  VMX_SHIPPED_SCENARIO_DIR="${CMAKE_SOURCE_DIR}/tools/carsim/scenarios"
  VMX_RUN_TIME_DIVISOR=${VMX_RUN_TIME_DIVISOR}
  UPKEEP_CERT_DIR="${CMAKE_BINARY_DIR}/tests/upkeep/certs" VMX_TEST_PORT=18443
  UPKEEP_SERVER_SCRIPT="${CMAKE_SOURCE_DIR}/tests/upkeep/https_server.py"
  UPKEEP_PYTHON="${UPKEEP_PYTHON}"
  VMX_IPV6_FIRST="${CMAKE_SOURCE_DIR}/tests/common/localhost-ipv6-first"
  VMX_PACKAGE_SCRIPT="${CMAKE_SOURCE_DIR}/scripts/package"
  VMX_RUNS_RELEASE=${UPKEEP_RUNNING_RELEASE}
  VMX_RUNS_UPDATE_KEY="${CMAKE_BINARY_DIR}/tests/upkeep/update-key/update-key.pem"
  VMX_FAKE_SYSTEMD_INHIBIT="${CMAKE_SOURCE_DIR}/tests/common/fake_systemd_inhibit.sh")

# The tables of cases, the stage of one run and the checks they share.
set(VMX_RUNS_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/removal_runs_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/car_run.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/run_checks.cpp ${CMAKE_CURRENT_SOURCE_DIR}/screen_readers.cpp
  ${CMAKE_SOURCE_DIR}/tests/upkeep/update_server.cpp)
set(VMX_RUNS_LIBS
  vmx_upkeep_test_support vmx_os vmx_term vmx_test_loopback nlohmann_json::nlohmann_json)

# The readers of the captured screen that the runs judge by.
vmx_add_gtest(vmxuninstaller_screen_readers_test
  SOURCES screen_readers_test.cpp screen_readers.cpp
  LIBS vmx_term)

# vmx_removal_runs_test(<test> <program> <timeout> [definitions...])
function(vmx_removal_runs_test test program timeout)
  vmx_add_gtest(${test} SOURCES ${VMX_RUNS_SOURCES} LIBS ${VMX_RUNS_LIBS} NETNS TIMEOUT ${timeout})
  add_dependencies(${test} ${program} upkeep_test_certs)
  vmx_test_certs(${test})
  # The longest tests: started first, even by a test run with no times of
  # its own yet (a fresh tree), so that no other waits for them at the end.
  set_tests_properties(${test} PROPERTIES COST 1000)
  target_include_directories(${test} PRIVATE ${CMAKE_SOURCE_DIR}/tests/upkeep)
  target_compile_definitions(${test} PRIVATE
    VMX_CARSIM_PROGRAM="$<TARGET_FILE:${program}>" ${VMX_RUNS_DEFINITIONS} ${ARGN})
endfunction()

vmx_removal_runs_test(vmxuninstaller_removal_runs_test vmxuninstaller_runs 420)
# Under ThreadSanitizer once, where all of the program's threads meet; the
# self-drawn variant below runs the same threads.
vmx_threads_test(vmxuninstaller_removal_runs_test vmxuninstaller_removal_runs_test)
# The cases of most worth again with the self-drawn terminal back end, so
# that every drawing line of the macOS programs runs here.
if(TARGET vmxuninstaller_runs_ansi)
  vmx_removal_runs_test(vmxuninstaller_removal_runs_ansi_test vmxuninstaller_runs_ansi 300
                        VMX_SELF_DRAWN_RUNS)
endif()
