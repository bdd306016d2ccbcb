# Windows x64 from Debian: mingw-w64's GCC with the posix thread model
# (package g++-mingw-w64-x86-64-posix). The runtime is linked in statically,
# so the executables need only the DLLs that come with Windows.
#
# Tests run under Wine (package wine64) through CTest's cross-compiling
# emulator, each build folder with its own Wine prefix.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VMX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VMX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VMX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VMX_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VMX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Libraries found by their Find modules are linked by path, which -static
# does not reach: ask for the archives (zlib1.dll is no system DLL).
set(ZLIB_USE_STATIC_LIBS ON)

# Every test program runs under Wine in a private network namespace, on a
# copy of the build tree's Wine prefix of its own (scripts/private-run).
set(VMX_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
get_filename_component(vmx_private_run ${CMAKE_CURRENT_LIST_DIR}/../../scripts/private-run
                       ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${vmx_private_run} --wine ${VMX_WINE_PREFIX} --copy --exe)
# The build machine's root as those programs see it: Wine's drive Z:.
set(VMX_EMULATOR_ROOT "Z:")
