# The whole-run table once more with the Windows program under Wine, where
# the mingw-w64 cross compiler and Wine are installed. The test program runs
# here; windows_runs.sh builds the Windows program in a Windows build tree of
# its own and gives the test program its path.
find_program(VMX_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(VMX_MINGW_CXX x86_64-w64-mingw32-g++-posix)
if(CMAKE_CROSSCOMPILING OR NOT VMX_WINE64 OR NOT VMX_MINGW_CXX)
  return()
endif()
set(VMX_WINDOWS_RUNS_TREE ${CMAKE_BINARY_DIR}/windows-runs CACHE PATH
    "Windows build tree of the Windows whole-run tests")

add_executable(vmxuninstaller_windows_runs_test
  ${VMX_RUNS_SOURCES} ${CMAKE_SOURCE_DIR}/tests/common/private_netns_check.cpp)
target_link_libraries(vmxuninstaller_windows_runs_test PRIVATE
  ${VMX_RUNS_LIBS} GTest::gtest GTest::gtest_main)
target_include_directories(vmxuninstaller_windows_runs_test PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/common ${CMAKE_SOURCE_DIR}/tests/upkeep)
add_dependencies(vmxuninstaller_windows_runs_test upkeep_test_certs)
target_compile_definitions(vmxuninstaller_windows_runs_test PRIVATE
  VMX_WINDOWS_RUNS ${VMX_RUNS_DEFINITIONS})
add_test(NAME vmxuninstaller_windows_runs_test
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows_runs.sh ${CMAKE_SOURCE_DIR}
                 ${VMX_WINDOWS_RUNS_TREE} ${CMAKE_BINARY_DIR}/tests/upkeep/certs
                 $<TARGET_FILE:vmxuninstaller_windows_runs_test>)
# The first run builds the Windows program too.
# Among the longest tests: started first (COST, as the Linux runs).
set_tests_properties(vmxuninstaller_windows_runs_test PROPERTIES TIMEOUT 900 COST 1000
  ENVIRONMENT "VMX_BUILD_DIR=${CMAKE_BINARY_DIR};VMX_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
vmx_test_certs(vmxuninstaller_windows_runs_test)
