// Runs the program's dialogs on the headless display as a user would: a
// list of steps (clicks at the controls' pixel positions, typed text, keys,
// the close box), each taken once the previous one has been handled, on a
// real TESSIVA.INI in a temporary configuration directory.
#ifndef TESSIVANE_TESTS_DIALOGS_DIALOG_FIXTURE_H
#define TESSIVANE_TESTS_DIALOGS_DIALOG_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "tests/gdi/scoped_env.h"
#include "tests/gdi/temp_dir.h"
#include "winapi/core/dialog_manager.h"
#include "winapi/core/kernel_host.h"
#include "winapi/core/windows.h"
#include "winapi/headless/headless.h"

namespace dialogtest {

using Step = std::function<void(HWND dialog)>;

// The control's rectangle in the dialog's client coordinates.
inline RECT ItemRect(HWND dialog, int id) {
    RECT d = {}, c = {};
    GetWindowRect(dialog, &d);
    GetWindowRect(GetDlgItem(dialog, id), &c);
    return RECT{c.left - d.left, c.top - d.top, c.right - d.left, c.bottom - d.top};
}

inline void QueueEvent(w32::EventKind kind, int x = 0, int y = 0, UINT vk = 0, bool system = false) {
    w32::DisplayEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.vk = vk;
    e.system = system;
    w32::CurrentHeadless()->Queue(e);
}

// A left click at a point of the control, in fractions of its size.
inline Step ClickAt(int id, double fx, double fy) {
    return [=](HWND dialog) {
        const RECT r = ItemRect(dialog, id);
        const int x = r.left + static_cast<int>((r.right - r.left) * fx);
        const int y = r.top + static_cast<int>((r.bottom - r.top) * fy);
        QueueEvent(w32::EventKind::MouseMove, x, y);
        QueueEvent(w32::EventKind::ButtonDown, x, y);
        QueueEvent(w32::EventKind::ButtonUp, x, y);
    };
}
inline Step Click(int id) { return ClickAt(id, 0.5, 0.5); }
inline Step ClickUpArrow(int id) { return ClickAt(id, 0.5, 0.25); }
inline Step ClickDownArrow(int id) { return ClickAt(id, 0.5, 0.75); }

inline Step Key(UINT vk) {
    return [=](HWND) {
        QueueEvent(w32::EventKind::KeyDown, 0, 0, vk);
        QueueEvent(w32::EventKind::KeyUp, 0, 0, vk);
    };
}
// A modifier held over the following steps (key states are those the
// display reported when the queue takes the next message).
inline Step Press(UINT vk) {
    return [=](HWND) { QueueEvent(w32::EventKind::KeyDown, 0, 0, vk); };
}
inline Step Release(UINT vk) {
    return [=](HWND) { QueueEvent(w32::EventKind::KeyUp, 0, 0, vk); };
}
// Alt and a letter: a mnemonic.
inline Step AltKey(char letter) {
    return [=](HWND) {
        QueueEvent(w32::EventKind::KeyDown, 0, 0, VK_MENU, true);
        QueueEvent(w32::EventKind::KeyDown, 0, 0, static_cast<UINT>(letter), true);
        QueueEvent(w32::EventKind::KeyUp, 0, 0, static_cast<UINT>(letter), true);
        QueueEvent(w32::EventKind::KeyUp, 0, 0, VK_MENU);
    };
}
// Typed characters, as the keyboard's character events bring them.
inline Step Type(const std::string& text) {
    return [=](HWND) {
        for (unsigned char c : text) QueueEvent(w32::EventKind::Char, 0, 0, c);
    };
}
inline Step CloseBox() {
    return [](HWND) { QueueEvent(w32::EventKind::Close); };
}
inline Step Backspaces(int count) {
    return [=](HWND) {
        for (int i = 0; i < count; ++i) {
            QueueEvent(w32::EventKind::KeyDown, 0, 0, VK_BACK);
            QueueEvent(w32::EventKind::KeyUp, 0, 0, VK_BACK);
        }
    };
}

inline std::string ItemText(HWND dialog, int id) {
    char text[256];
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

class DialogTest : public ::testing::Test {
protected:
    TempDir dir;
    w32::HeadlessDisplay* display = nullptr;
    HWND owner = nullptr;
    bool stillOpen = false;  // the steps ran out with the dialog open

    // The user's locale, which chooses the templates' language; Japanese
    // (the dialogs as specified) unless a test asks for another.
    void UseLocale(const char* locale) { locale_.Set(locale); }

    void SetUp() override {
        w32::SetProfileDirectory(dir.path.c_str());
        w32::HeadlessOptions options;
        options.width = 640;
        options.height = 480;
        display = &w32::StartHeadless(options);
        WNDCLASSA c = {};
        c.lpfnWndProc = DefWindowProcA;
        c.lpszClassName = "Tessivane Vol.1";
        RegisterClassA(&c);
        owner = CreateWindowExA(0, "Tessivane Vol.1", "configure", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    }
    void TearDown() override {
        w32::SetModalLoopHook(nullptr);
        w32::SetProfileDirectory("");
    }

    std::string Ini() const { return dir / "TESSIVA.INI"; }

    // Runs a dialog, taking one step whenever the queue has gone quiet.
    // When the steps run out with the dialog still open, it is ended with
    // -99 and `stillOpen` is set.
    INT_PTR Run(const char* name, DLGPROC procedure, std::vector<Step> steps) {
        std::size_t next = 0;
        int quietPasses = 0;
        stillOpen = false;
        w32::SetModalLoopHook([&](HWND dialog) {
            MSG pending;
            if (PeekMessageA(&pending, nullptr, 0, 0, PM_NOREMOVE)) {
                quietPasses = 0;
                return;
            }
            if (++quietPasses < 2) return;
            quietPasses = 0;
            if (next < steps.size()) {
                steps[next++](dialog);
            } else {
                stillOpen = true;
                EndDialog(dialog, -99);
            }
        });
        const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), name, owner, procedure, 0);
        w32::SetModalLoopHook(nullptr);
        return result;
    }

private:
    ScopedEnv locale_{"LC_ALL", "ja_JP.UTF-8"};
};

}  // namespace dialogtest

#endif
