# Cross build for 32-bit Windows with Debian's MinGW-w64 (i686), win32 thread model.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TESSIVANE_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# Doubles are computed in SSE registers, as on 64-bit targets, so that
# they round the same on every build; long double stays the x87's 80 bits.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
