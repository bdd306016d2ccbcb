target_sources(term_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/cpu_time_windows.cpp)

# The real console back end by hand or from a test under Wine in tmux.
add_executable(windows_console_demo terminal_demo.cpp)
target_link_libraries(windows_console_demo PRIVATE vmx_terminal)
find_program(VMX_TMUX tmux)
if(VMX_TMUX AND CMAKE_CROSSCOMPILING_EMULATOR AND EXISTS /usr/lib/wine/wine64)
  add_test(NAME windows_console_wine_test
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows_console_wine_test.sh
                   ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:windows_console_demo>)
  set_tests_properties(windows_console_wine_test PROPERTIES TIMEOUT 120)
  vmx_wine_test(windows_console_wine_test)
endif()
