// tessivane_frames W H SPHERESIZE SEED FRAMES OUT.ppm
//
// Sets the scene up on a borderless top-level window of W x H on a
// true-colour screen, seeded with SEED, steps FRAMES frames with the
// periodic clear off and writes the window's client pixels as a binary PPM
// (P6, maxval 255). The same arguments must give the same file on every
// platform the saver is built for. Only the Win32 calls the program itself
// relies on are used, plus GetPixel to read the pixels back; the window
// must stay visible and uncovered until they are read, as a window's
// pixels are only kept where it is shown.
#include "tools/frames/frames.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "render/renderer.h"
#include "settings/settings.h"
#include "winapi/win32.h"

namespace {

const char kUsage[] = "usage: tessivane_frames W H SPHERESIZE SEED FRAMES OUT.ppm\n";

// A decimal number from first to last, nothing else in the text.
bool ParseNumber(const char* text, unsigned long first, unsigned long last, unsigned long* value) {
    if (text == nullptr || *text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < first || v > last) return false;
    *value = v;
    return true;
}

void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

int Fail(const char* what) {
    std::fprintf(stderr, "tessivane_frames: %s\n", what);
    return 1;
}

}  // namespace

bool ParseFramesRequest(int argc, char** argv, FramesRequest* request) {
    unsigned long width = 0, height = 0, size = 0, seed = 0, frames = 0;
    // Sizes as a screen may have them, sphere sizes as the settings take
    // them, seeds as a time of day, frames as many as a run might draw.
    const bool ok = argc == 7 && ParseNumber(argv[1], 1, 16384, &width) && ParseNumber(argv[2], 1, 16384, &height) &&
                    ParseNumber(argv[3], 10, 100, &size) && ParseNumber(argv[4], 0, 86399999, &seed) &&
                    ParseNumber(argv[5], 0, 10000000, &frames) && argv[6][0] != '\0';
    if (!ok) {
        std::fputs(kUsage, stderr);
        return false;
    }
    request->Width = static_cast<int>(width);
    request->Height = static_cast<int>(height);
    request->SphereSize = static_cast<std::int32_t>(size);
    request->Seed = static_cast<std::uint32_t>(seed);
    request->Frames = static_cast<std::uint32_t>(frames);
    request->Output = argv[6];
    return true;
}

int DrawFrames(const FramesRequest& request) {
    Settings.SphereSize = request.SphereSize;
    Settings.ClearCheck = 0;
    Settings.ClearTime = 20;

    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = "TessivaneFrames";
    if (RegisterClassA(&windowClass) == 0) return Fail("cannot register the window class");
    HWND window = CreateWindowExA(WS_EX_TOPMOST, "TessivaneFrames", "tessivane_frames", WS_POPUP | WS_VISIBLE, 0, 0,
                                  request.Width, request.Height, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) return Fail("cannot create the window");
    // Shown and erased to black before the first frame; nothing repaints it
    // afterwards, as no message is taken until the pixels are read.
    UpdateWindow(window);
    PumpMessages();

    RECT client = {0, 0, 0, 0};
    GetClientRect(window, &client);
    if (client.right - client.left != request.Width || client.bottom - client.top != request.Height) {
        std::fprintf(stderr, "tessivane_frames: the window's client area is %ld x %ld, not %d x %d\n",
                     static_cast<long>(client.right - client.left), static_cast<long>(client.bottom - client.top),
                     request.Width, request.Height);
        return 1;
    }
    HDC dc = GetDC(window);
    const int depth = GetDeviceCaps(dc, BITSPIXEL);
    const bool palette = (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0;
    ReleaseDC(window, dc);
    if (depth < 24 || palette) {
        std::fprintf(stderr, "tessivane_frames: the screen has %d bits a pixel%s, not true colour\n", depth,
                     palette ? " and a palette" : "");
        return 1;
    }

    SetUpSceneWithSeed(window, request.Seed);
    for (std::uint32_t frame = 0; frame < request.Frames; ++frame) StepFrame(window);

    // Rows top to bottom, red, green and blue bytes.
    const std::size_t w = static_cast<std::size_t>(request.Width);
    std::vector<unsigned char> pixels(w * static_cast<std::size_t>(request.Height) * 3);
    dc = GetDC(window);
    for (int y = 0; y < request.Height; ++y) {
        unsigned char* row = pixels.data() + static_cast<std::size_t>(y) * w * 3;
        for (int x = 0; x < request.Width; ++x) {
            const COLORREF colour = GetPixel(dc, x, y);
            if (colour == CLR_INVALID) {
                ReleaseDC(window, dc);
                return Fail("cannot read the window's pixels");
            }
            row[3 * x] = GetRValue(colour);
            row[3 * x + 1] = GetGValue(colour);
            row[3 * x + 2] = GetBValue(colour);
        }
    }
    ReleaseDC(window, dc);
    DestroyWindow(window);

    std::FILE* file = std::fopen(request.Output, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "tessivane_frames: cannot write %s\n", request.Output);
        return 1;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", request.Width, request.Height);
    const bool written = std::fwrite(pixels.data(), 1, pixels.size(), file) == pixels.size();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "tessivane_frames: cannot write %s\n", request.Output);
        return 1;
    }
    return 0;
}
