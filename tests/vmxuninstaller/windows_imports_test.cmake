# cmake -DOBJDUMP=... -DPROGRAMS=a.exe;b.exe -P windows_imports_test.cmake
# Windows resolves a program's imports before main runs, looking in the
# program's own folder first for any DLL that is not on its list of known
# DLLs. The programs for users may import known DLLs only; everything else
# is loaded from System32 by the program itself.
cmake_policy(VERSION 3.25)
set(known advapi32.dll kernel32.dll msvcrt.dll shell32.dll user32.dll ws2_32.dll)
set(failed "")
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE table RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${program} failed")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" names "${table}")
  if(NOT names)
    message(FATAL_ERROR "${program}: no import table read")
  endif()
  foreach(line IN LISTS names)
    string(REPLACE "DLL Name: " "" dll "${line}")
    string(STRIP "${dll}" dll)
    string(TOLOWER "${dll}" dll)
    if(NOT dll IN_LIST known)
      string(APPEND failed "\n  ${program} imports ${dll}")
    endif()
  endforeach()
endforeach()
if(failed)
  message(FATAL_ERROR "DLLs Windows would look for beside the program first:${failed}")
endif()
