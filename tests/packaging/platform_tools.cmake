# vmx_fake_zip(<zip> <member>...): a zip whose members hold their own names,
# laid out like the archives the build is given.
function(vmx_fake_zip zip)
  get_filename_component(stage "${zip}.stage" ABSOLUTE)
  file(REMOVE_RECURSE ${stage} ${zip})
  foreach(m IN LISTS ARGN)
    file(WRITE ${stage}/${m} "${m}\n")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip ${ARGN}
                  WORKING_DIRECTORY ${stage} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot make ${zip}")
  endif()
  file(REMOVE_RECURSE ${stage})
endfunction()

# What Android publishes for Windows, in small: the ADB tools beside other
# programs, a DLL an older adb.exe loads beside itself, notices, and a DLL
# in a subfolder that adb.exe never loads.
set(VMX_PLATFORM_TOOLS_MEMBERS
    platform-tools/adb.exe platform-tools/AdbWinApi.dll platform-tools/AdbWinUsbApi.dll
    platform-tools/libwinpthread-1.dll platform-tools/fastboot.exe platform-tools/sqlite3.exe
    platform-tools/NOTICE.txt platform-tools/source.properties
    platform-tools/lib64/libc++.dll)
