# Debian's mingw-w64 cross compiler (posix threads), for the Windows build of
# scripts/gates/windows.sh: with Qt 5.15 for 64-bit Windows as
# CMAKE_PREFIX_PATH (../shared/winqt) it builds, links and packs the 64-bit
# Windows program.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# Programs (moc, lrelease) are the build machine's; libraries and headers only
# the target's.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
