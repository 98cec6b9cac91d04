// Fuzz target: the headless display's input script.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "winapi/core/numbers.h"
#include "winapi/headless/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string script(reinterpret_cast<const char*>(data), size);
    std::vector<w32::ScriptedEvent> events;
    std::string error;
    const bool ok = w32::ParseInputScript(script, 0x00400001, &events, &error);
    if (!ok && error.empty()) std::abort();  // a refusal always says why
    for (const w32::ScriptedEvent& e : events) {
        // Pointer positions stay within a mouse message's 16 bits.
        if (e.event.x < w32::kLowestPosition || e.event.x > w32::kHighestPosition ||
            e.event.y < w32::kLowestPosition || e.event.y > w32::kHighestPosition) {
            std::abort();
        }
    }
    return 0;
}
