# The Windows program of the benchmarks: the demo build (real waits, carsim.exe
# as its adb.exe) cross-built with mingw-w64 in a Release tree of its own, run
# under Wine beside the Linux program. Where the cross compiler or Wine is
# missing, the benchmarks measure the Linux program alone.
find_program(VMX_BENCH_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(VMX_BENCH_WINESERVER wineserver64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(VMX_BENCH_MINGW_CXX x86_64-w64-mingw32-g++-posix)
set(VMX_BENCH_WINDOWS_TREE ${CMAKE_BINARY_DIR}/bench-windows CACHE PATH
    "Windows build tree of the benchmarks' Windows program")

if(NOT CMAKE_CROSSCOMPILING AND VMX_BENCH_WINE64 AND VMX_BENCH_WINESERVER
   AND VMX_BENCH_MINGW_CXX)
  set(program ${VMX_BENCH_WINDOWS_TREE}/tools/carsim/vmxuninstaller_demo.exe)
  # A build of its own, out of reach of this build's job server.
  include(ProcessorCount)
  ProcessorCount(jobs)
  if(jobs EQUAL 0)
    set(jobs 1)
  endif()
  add_custom_target(bench_windows_program
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/lib/windows-tree ${VMX_BENCH_WINDOWS_TREE} release
            -DVMX_CARSIM_TOOLS=ON
    COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL
            ${CMAKE_COMMAND} --build ${VMX_BENCH_WINDOWS_TREE} --target vmxuninstaller_demo
            --parallel ${jobs}
    BYPRODUCTS ${program}
    COMMENT "Building the Windows program of the benchmarks"
    VERBATIM)
  set(VMX_BENCH_WINDOWS_PROGRAM ${program})
endif()

# vmx_bench_windows_program(<target>): gives the benchmark the Windows program
# and a Wine prefix of the benchmarks' own, when there is one, and in any case
# the runner that makes its private run.
function(vmx_bench_windows_program target)
  target_compile_definitions(${target} PRIVATE
    VMX_PRIVATE_RUN="${CMAKE_SOURCE_DIR}/scripts/private-run")
  if(NOT VMX_BENCH_WINDOWS_PROGRAM)
    return()
  endif()
  add_dependencies(${target} bench_windows_program)
  target_compile_definitions(${target} PRIVATE
    VMX_WINDOWS_PROGRAM="${VMX_BENCH_WINDOWS_PROGRAM}"
    VMX_WINE_PREFIX="${VMX_BENCH_WINDOWS_TREE}/wine-prefix")
endfunction()
