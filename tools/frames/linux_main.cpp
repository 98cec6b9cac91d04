// tessivane_frames on Linux: our layer on a headless true-colour screen of
// exactly W x H, which the window covers. The headless clock plays no part:
// the walk is seeded from the arguments and no timer is set.
#include <memory>

#include "tools/frames/frames.h"
#include "winapi/core/display.h"
#include "winapi/core/windows.h"
#include "winapi/headless/headless.h"

int main(int argc, char** argv) {
    FramesRequest request;
    if (!ParseFramesRequest(argc, argv, &request)) return 2;
    w32::HeadlessOptions options;
    options.width = request.Width;
    options.height = request.Height;
    options.palette = false;
    w32::ResetUser();
    w32::SetDisplay(std::make_unique<w32::HeadlessDisplay>(options));
    return DrawFrames(request);
}
