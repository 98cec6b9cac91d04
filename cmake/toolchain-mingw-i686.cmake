# Cross build for 32-bit Windows with Debian's MinGW-w64 (i686), win32 thread model.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TESSIVANE_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${TESSIVANE_MINGW_PREFIX}-gcc-win32)
set(CMAKE_CXX_COMPILER ${TESSIVANE_MINGW_PREFIX}-g++-win32)
set(CMAKE_RC_COMPILER ${TESSIVANE_MINGW_PREFIX}-windres)
set(CMAKE_AR ${TESSIVANE_MINGW_PREFIX}-gcc-ar-win32 CACHE FILEPATH "")
set(CMAKE_RANLIB ${TESSIVANE_MINGW_PREFIX}-gcc-ranlib-win32 CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${TESSIVANE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Doubles are computed in SSE registers, as on 64-bit targets, so that
# they round the same on every build; long double stays the x87's 80 bits.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
