# The program of the whole-run tests, built for Windows: carsim.exe as its
# adb.exe, its waits shortened and the loopback update server. The server is
# named by its DNS name: Wine's WinHTTP matches only DNS names of a
# certificate. The Linux build drives it under Wine (windows_runs.cmake).
set(VMX_RUN_TIME_DIVISOR 30)
vmx_https_library(vmx_https_winruns "")
vmx_upkeep_library(vmx_upkeep_winruns HOST "localhost:18443" HTTPS vmx_https_winruns)
vmx_carsim_program(vmxuninstaller_winruns UPKEEP vmx_upkeep_winruns
                   SOURCES ${CMAKE_CURRENT_LIST_DIR}/short_clock.cpp)
target_compile_definitions(vmxuninstaller_winruns PRIVATE
  VMX_RUN_TIME_DIVISOR=${VMX_RUN_TIME_DIVISOR})
