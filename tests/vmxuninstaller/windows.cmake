# What the Windows programs import, read on the build machine.
set(import_checked vmxuninstaller_demo vmxuninstaller_runs upkeep_update_probe)
get_target_property(program_type vmxuninstaller TYPE)
if(program_type STREQUAL "EXECUTABLE")
  list(APPEND import_checked vmxuninstaller)
endif()
set(import_files "")
foreach(t IN LISTS import_checked)
  list(APPEND import_files $<TARGET_FILE:${t}>)
endforeach()
add_test(NAME windows_imports_test
         COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} "-DPROGRAMS=${import_files}"
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/windows_imports_test.cmake)

# Grows the console of a program it starts, for the Windows whole runs
# (windows_runs.sh builds it with their program).
add_executable(console_grow console_grow.cpp)
target_link_options(console_grow PRIVATE -municode)
