// tessivane_frames on Windows: a console program on the real GDI of the
// screen it runs on, which must be true colour and at least W x H.
#include "tools/frames/frames.h"

int main(int argc, char** argv) {
    FramesRequest request;
    if (!ParseFramesRequest(argc, argv, &request)) return 2;
    return DrawFrames(request);
}
