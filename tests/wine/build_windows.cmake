# Builds the Windows programs (tessivane.scr, host.exe, conformance.exe) for
# one architecture in a build tree of their own, for the tests on Wine.
#   cmake -DSOURCE=<project> -DBINARY=<dir> -DARCH=i686|x86_64 -P build_windows.cmake
foreach(variable SOURCE BINARY ARCH)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()
if(NOT EXISTS ${BINARY}/CMakeCache.txt)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G Ninja
            -DCMAKE_TOOLCHAIN_FILE=${SOURCE}/cmake/toolchain-mingw-${ARCH}.cmake
            -DCMAKE_BUILD_TYPE=Release -DTESSIVANE_TESTS=OFF
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    file(REMOVE ${BINARY}/CMakeCache.txt)
    message(FATAL_ERROR "configuring the ${ARCH} build failed")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building the ${ARCH} programs failed")
endif()
