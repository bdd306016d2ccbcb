target_sources(term_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/cpu_time_posix.cpp)

# Each of the platform's terminal back ends by hand or from a test in tmux.
find_program(VMX_TMUX tmux)
foreach(backend ${VMX_PLATFORM_TERMINALS})
  add_executable(${backend}_terminal_demo terminal_demo.cpp)
  target_link_libraries(${backend}_terminal_demo PRIVATE vmx_term_${backend})
  if(VMX_TMUX)
    add_test(NAME ${backend}_terminal_tmux_test
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/terminal_tmux_test.sh
                     $<TARGET_FILE:${backend}_terminal_demo>)
    set_tests_properties(${backend}_terminal_tmux_test PROPERTIES TIMEOUT 120)
    # A demo thread sends updates while the loop draws.
    vmx_threads_test(${backend}_terminal_tmux_test ${backend}_terminal_demo)
  endif()
endforeach()
