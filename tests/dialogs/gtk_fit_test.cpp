// The GTK view of the dialogs on a private Xvfb: every text (statics,
// buttons, check boxes, group boxes) fits its control in the font the view
// shows it in, in Japanese and in English, and the locale picks the
// language. Each test is a process of its own (GTK binds one display).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "settings/settings.h"
#include "tests/x11/xvfb.h"
#include "winapi/core/dialog_manager.h"
#include "winapi/core/windows.h"
#include "winapi/gtk/gtk_view.h"
#include "winapi/x11/x11_display.h"

namespace {

struct Case {
    const char* locale;
    const char* caption;  // UTF-8
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.locale; }

class GtkFit : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb_.Running()) << "Xvfb did not start";
        setenv("DISPLAY", xvfb_.Name().c_str(), 1);
        setenv("LC_ALL", GetParam().locale, 1);
        w32::X11Options options;
        options.displayName = xvfb_.Name();
        std::unique_ptr<w32::Display> display = w32::CreateX11Display(options);
        ASSERT_NE(display, nullptr);
        w32::ResetUser();
        w32::SetDisplay(std::move(display));
        w32::UseGtkDialogs(xvfb_.Name());
    }

    // Both connections closed before the Xvfb goes, so that none of them
    // ends the process for a lost display.
    void TearDown() override {
        if (GdkDisplay* display = gdk_display_get_default()) gdk_display_close(display);
        w32::ResetUser();
        w32::SetDisplay(nullptr);
    }

    // Shows a dialog, takes the fits and the caption once it is up, closes it.
    void Show(const char* name, DLGPROC procedure) {
        int passes = 0;
        w32::SetModalLoopHook([&](HWND dialog) {
            if (++passes < 5) return;
            fits_ = w32::ShownTextFits();
            char caption[128] = "";
            GetWindowTextA(dialog, caption, sizeof caption);
            caption_ = w32::Cp932ToUtf8(caption);
            EndDialog(dialog, 1);
        });
        const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), name, nullptr, procedure, 0);
        w32::SetModalLoopHook(nullptr);
        EXPECT_EQ(result, 1);
    }

    void ExpectAllFit(std::size_t texts) {
        EXPECT_EQ(fits_.size(), texts);
        for (const w32::TextFit& fit : fits_) {
            std::printf("%-44s text %3d px, room %3d px\n", fit.text.c_str(), fit.textWidth, fit.room);
            EXPECT_LE(fit.textWidth, fit.room) << "\"" << fit.text << "\" is cut";
            EXPECT_GT(fit.textWidth, 0) << "\"" << fit.text << "\" shows nothing";
        }
    }

    PrivateXvfb xvfb_;
    std::vector<w32::TextFit> fits_;
    std::string caption_;
};

TEST_P(GtkFit, SettingsDialog) {
    Show(RESOURCE_SETTINGS_DIALOG, SettingsDialogProc);
    EXPECT_EQ(caption_, GetParam().caption);
    ExpectAllFit(8);  // two buttons, two group boxes, the check box, three labels
}

TEST_P(GtkFit, PasswordNotice) {
    Show(RESOURCE_PASSWORD_DIALOG, PasDialogProc);
    EXPECT_EQ(caption_, "Tessivane Vol.1");
    ExpectAllFit(2);
}

INSTANTIATE_TEST_SUITE_P(Languages, GtkFit,
                         ::testing::Values(Case{"ja_JP.UTF-8", "Tessivane Vol.1の設定"},
                                           Case{"C.UTF-8", "Tessivane Vol.1 Settings"}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.locale).substr(0, 2) == "ja" ? "Japanese" : "English";
                         });

}  // namespace
