# The real program in tmux. Its own network namespace: the program starts an
# ADB server on a fixed port once its workflow gets that far.
vmx_add_gtest(vmxuninstaller_e2e_test
  SOURCES e2e_test.cpp
  LIBS vmx_os
  NETNS THREADS TIMEOUT 120)
add_dependencies(vmxuninstaller_e2e_test vmxuninstaller)
target_compile_definitions(vmxuninstaller_e2e_test PRIVATE
  VMX_PROGRAM="$<TARGET_FILE:vmxuninstaller>")
include(${CMAKE_CURRENT_SOURCE_DIR}/removal_runs.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/windows_runs.cmake)
