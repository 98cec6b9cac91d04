// tessivane_frames: draws a fixed number of frames of the saver's walk on a
// true-colour window and writes the window's pixels to a PPM file, so that
// builds for different platforms can be compared byte for byte.
#ifndef TESSIVANE_TOOLS_FRAMES_FRAMES_H
#define TESSIVANE_TOOLS_FRAMES_FRAMES_H

#include <cstdint>

struct FramesRequest {
    int Width;
    int Height;
    std::int32_t SphereSize;
    std::uint32_t Seed;  // ms after midnight, as the clock would seed the walk
    std::uint32_t Frames;
    const char* Output;
};

// The request from "W H SPHERESIZE SEED FRAMES OUT.ppm"; false (and the
// usage line on stderr) for anything else.
bool ParseFramesRequest(int argc, char** argv, FramesRequest* request);
// Sets the scene up on a window of the request's size, steps the frames and
// writes the client area; 0 on success, 1 (with a message) otherwise.
int DrawFrames(const FramesRequest& request);

#endif
