// Snapshots of a framebuffer as PNG files: true colour as RGB, a palette
// display as an indexed image carrying its realised palette.
#ifndef TESSIVANE_LINUX_PNG_FILE_H
#define TESSIVANE_LINUX_PNG_FILE_H

#include "winapi/core/display.h"

namespace w32 {

// Writes the framebuffer to path, replacing any file there atomically.
// False when the framebuffer is empty or the file cannot be written.
bool WritePng(const Framebuffer& pixels, const char* path);

}  // namespace w32

#endif
