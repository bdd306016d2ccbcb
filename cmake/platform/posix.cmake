# What the POSIX platforms share; linux.cmake and macos.cmake start from it.
set(VMX_PLATFORM_DIRS posix)
set(VMX_PLATFORM_DEFINITIONS)
# Sockets are in the C library; threads come through Threads::Threads.
set(VMX_PLATFORM_OS_LIBRARIES)
# The self-drawn terminal needs nothing but POSIX.
set(VMX_PLATFORM_TERMINALS ansi)
set(VMX_PLATFORM_BUILDS_TESTS ON)
