# Writes the bytes of a compiled resource file (.res) as a C++ array:
#   cmake -DINPUT=file.res -DOUTPUT=file.cpp -P embed_resources.cmake
file(READ "${INPUT}" bytes HEX)
string(LENGTH "${bytes}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from the resource script's compiled resources; do not edit.
#include <cstddef>

namespace w32 {
extern const unsigned char kEmbeddedResources[];
extern const std::size_t kEmbeddedResourcesSize;
const unsigned char kEmbeddedResources[] = {
    ${bytes}
};
const std::size_t kEmbeddedResourcesSize = ${size};
}  // namespace w32
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
