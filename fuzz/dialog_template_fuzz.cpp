// Fuzz target: the dialog-template parser and the resource look-up, on
// arbitrary bytes. The first byte chooses: a dialog template itself, or a
// .res image in which the dialogs are looked up, in Japanese or in
// English, and parsed, and their texts converted as the views convert them.
#include <cstdint>
#include <string>

#include "winapi/core/dialog_template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool image = (data[0] & 1) != 0;
    const LANGID language = (data[0] & 2) != 0 ? 0x0409 : 0x0411;
    ++data;
    --size;
    w32::DialogTemplate parsed;
    if (!image) {
        w32::ParseDialogTemplate(data, size, &parsed);
    } else {
        const BYTE* found = nullptr;
        std::size_t length = 0;
        for (const char* name : {"About", "PasDialog", "#1"}) {
            if (w32::FindResourceInImage(data, size, w32::kResourceTypeDialog, name, language, &found, &length)) {
                w32::ParseDialogTemplate(found, length, &parsed);
            }
        }
    }
    w32::Utf8ToCp932(w32::Cp932ToUtf8(parsed.caption));
    w32::Cp932ToUtf8(parsed.faceName);
    for (const w32::DialogItemTemplate& item : parsed.items) w32::Cp932ToUtf8(item.text);
    return 0;
}
