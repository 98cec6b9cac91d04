# Cross build for 64-bit Windows with Debian's MinGW-w64 (x86_64), win32 thread model.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TESSIVANE_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
