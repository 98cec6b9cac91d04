# Configures and builds the Linux program with clang, in a build tree of
# its own, for the tests: the program must build with both compilers.
#   cmake -DSOURCE=<project> -DBINARY=<dir> -DCC=<clang> -DCXX=<clang++> -P build_clang.cmake
foreach(variable SOURCE BINARY CC CXX)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()
if(NOT EXISTS ${CXX} OR NOT EXISTS ${CC})
  message(FATAL_ERROR "clang not found (Debian package clang): ${CC}, ${CXX}")
endif()
if(NOT EXISTS ${BINARY}/CMakeCache.txt)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G Ninja
            -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX}
            -DCMAKE_BUILD_TYPE=Release -DTESSIVANE_TESTS=OFF
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    file(REMOVE ${BINARY}/CMakeCache.txt)
    message(FATAL_ERROR "configuring the clang build failed")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building with clang failed")
endif()
