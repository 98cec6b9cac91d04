# The Windows build: tessivane.scr, a GUI program with the resource script
# linked in and the run-time linked statically, so that it needs nothing
# but the system's own DLLs. Beside it, the Windows programs of the tests.

set(TESSIVANE_WINDOWS_LINK_OPTIONS -mwindows -static -static-libgcc -static-libstdc++)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(TESSIVANE_WINMAIN_SYMBOL _WinMain@16)
else()
  set(TESSIVANE_WINMAIN_SYMBOL WinMain)
endif()

add_executable(tessivane WIN32 ${TESSIVANE_RESOURCE_SCRIPT})
set_target_properties(tessivane PROPERTIES OUTPUT_NAME tessivane SUFFIX .scr)
target_include_directories(tessivane PRIVATE ${TESSIVANE_RESOURCE_DIR})
set_property(SOURCE ${TESSIVANE_RESOURCE_SCRIPT} APPEND PROPERTY OBJECT_DEPENDS
  ${TESSIVANE_RESOURCE_DIR}/resource.h
  ${TESSIVANE_RESOURCE_DIR}/tessivane.ico
  ${TESSIVANE_RESOURCE_DIR}/tessivane.manifest)
# The entry point lives in the shell's library, which the linker would
# pass over before the run-time asks for it: ask for it first.
target_link_options(tessivane PRIVATE ${TESSIVANE_WINDOWS_LINK_OPTIONS} $<$<CONFIG:Release>:-s>
  "LINKER:-u,${TESSIVANE_WINMAIN_SYMBOL}")
# winmm: the timer resolution the frame pace asks for (timeBeginPeriod).
target_link_libraries(tessivane PRIVATE tessivane_shell tessivane_settings tessivane_render
  user32 gdi32 comctl32 shell32 kernel32 winmm)

# Windows console programs of the tests, run on Wine by the native
# build's tests.
foreach(program wine/host wine/dialog_driver wine/dialog_conformance conformance/conformance)
  get_filename_component(name ${program} NAME)
  if(EXISTS ${PROJECT_SOURCE_DIR}/tests/${program}.cpp)
    add_executable(tessivane_${name} ${PROJECT_SOURCE_DIR}/tests/${program}.cpp)
    set_target_properties(tessivane_${name} PROPERTIES OUTPUT_NAME ${name})
    target_link_options(tessivane_${name} PRIVATE -static -static-libgcc -static-libstdc++)
    target_link_libraries(tessivane_${name} PRIVATE user32 gdi32 comctl32 kernel32 winmm)
  endif()
endforeach()
