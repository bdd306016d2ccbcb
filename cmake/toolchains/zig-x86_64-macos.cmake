# macOS on x86_64 from Debian: Zig (scripts/setup-zig) compiles and links for
# the target, with macOS's C headers and libSystem's stubs that it ships and
# its own libc++ linked in statically. The other system libraries are linked
# through the stubs in cmake/macos (cmake/macos_libraries.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/zig-macos.cmake)
vmx_zig_macos_toolchain(x86_64 x86_64)
