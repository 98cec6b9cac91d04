// The renderer on the layer's headless display: a screen, one plain popup
// window on it (optionally away from the screen's origin), and the scene
// set up for that window from a fixed clock.
#ifndef TESSIVANE_TESTS_RENDER_HEADLESS_FIXTURE_H
#define TESSIVANE_TESTS_RENDER_HEADLESS_FIXTURE_H

#include <cstdint>

#include "settings/settings.h"
#include "sprite_fixture.h"
#include "winapi/headless/headless.h"

class HeadlessSceneTest : public SpriteTest {
protected:
    static constexpr std::uint32_t kSeedMs = 45296789;  // 12:34:56.789 UTC

    // A screen of screenW x screenH, a window at rect, the scene set up for it.
    void StartScene(int screenW, int screenH, RECT rect, bool palette, std::int32_t sphereSize) {
        ResetRenderer();
        w32::HeadlessOptions options;
        options.width = screenW;
        options.height = screenH;
        options.palette = palette;
        options.seeded = true;
        options.seedMs = kSeedMs;
        display_ = &w32::StartHeadless(options);
        display_->SetQuietMessageBoxes(true);
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "RendererTestWindow";
        RegisterClassA(&windowClass);
        window_ = CreateWindowExA(0, "RendererTestWindow", "renderer", WS_POPUP | WS_VISIBLE, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
        Settings = SettingsRecord{sphereSize, 0, 60};
        SetUpScene(window_);
    }

    w32::HeadlessDisplay* display_ = nullptr;
    HWND window_ = nullptr;
};

#endif
