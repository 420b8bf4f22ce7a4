# Debian's mingw-w64 cross compiler, for the Windows configure check of
# scripts/gates/windows.sh. No Qt for Windows exists on Debian: that check
# points find_package at Debian's own Qt configuration files, which is enough
# to configure (options, targets, install rules, packages) but not to build.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
