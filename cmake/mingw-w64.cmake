# Cross-compiling for Windows with mingw-w64 (win32 thread model), for the
# target that the including toolchain file names in quorrel_mingw_target
# (i686-w64-mingw32 or x86_64-w64-mingw32) and CMAKE_SYSTEM_PROCESSOR.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${quorrel_mingw_target}-gcc-win32)
set(CMAKE_CXX_COMPILER ${quorrel_mingw_target}-g++-win32)
set(CMAKE_RC_COMPILER ${quorrel_mingw_target}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${quorrel_mingw_target})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
