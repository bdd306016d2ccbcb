# What only Windows has, with the programs and DLLs the tests start.
add_library(vmx_windows_test_support STATIC windows_support.cpp)
target_include_directories(vmx_windows_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vmx_windows_test_support PUBLIC vmx_os)

# Started by the process tests; found beside them.
add_executable(windows_args_echo windows_args_echo.cpp)
target_link_options(windows_args_echo PRIVATE -municode)
target_link_libraries(windows_args_echo PRIVATE vmx_os)

# A tool with its own DLL beside it, in a folder of their own.
add_library(windows_tool_dll SHARED windows_tool_dll.cpp)
add_executable(windows_tool_with_dll windows_tool_with_dll.cpp)
target_link_libraries(windows_tool_with_dll PRIVATE windows_tool_dll)
target_link_options(windows_tool_dll PRIVATE -static)
set_target_properties(windows_tool_dll PROPERTIES PREFIX "")
set_target_properties(windows_tool_dll windows_tool_with_dll PROPERTIES
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/tool
                      ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/tool)

vmx_add_gtest(os_windows_test
  SOURCES windows_process_test.cpp windows_files_test.cpp windows_single_instance_test.cpp
  LIBS vmx_os vmx_windows_test_support)
add_dependencies(os_windows_test windows_args_echo windows_tool_with_dll)
