// Front end of the Linux program: takes its own options, opens a display
// (headless or X11), builds the Win32 command line and calls the program's
// WinMain.
//
// Options come first; the first argument that is none of them, and all
// after it, are the program's own arguments ("/s", "/p 1234", "/c", ...).
// GetCommandLineA returns "tessivane" followed by those arguments, each
// quoted with double quotes when it contains a blank or is empty. Where
// the options end, an argument of more than two characters that begins
// with a dash is refused (exit code 2), as a hack refuses an option it does
// not know, unless it is a switch letter with a colon ("-c:1234"). With no
// program argument at all, on an X display the saver runs in a window of
// its own, as XScreenSaver's hacks do; headless, the switch table decides.
//
// --frames N ends a run after N passes of the program's message loop, one
// frame step each in Saver and Preview modes: at the next poll the display
// asks the program to end, which destroys its windows exactly as a key
// press destroys the saver window, and the loop takes WM_QUIT next.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "winapi/core/display.h"
#include "linux/front_end.h"
#include "winapi/core/kernel_host.h"
#include "winapi/core/numbers.h"
#include "linux/png_file.h"
#include "winapi/core/windows.h"
#include "winapi/gtk/gtk_view.h"
#include "winapi/headless/headless.h"
#include "winapi/win32.h"
#include "linux/hack_options.h"
#include "winapi/x11/x11_display.h"

namespace {

const char kUsage[] =
    "usage: tessivane [options] [/s | /p WINDOW | /c | /a]\n"
    "\n"
    "  /s                    the saver, full screen; a key, a mouse button or the\n"
    "                        seventh mouse move ends it\n"
    "  /p WINDOW             the preview, drawn into the window numbered WINDOW\n"
    "                        (decimal, or $ and hex digits) until that window goes\n"
    "  /c                    the settings dialog (also with a dash, and /c:NUMBER as hosts\n"
    "                        pass it); each switch letter may be a capital too\n"
    "  /a                    the password request, answered with a notice that the\n"
    "                        saver has no password\n"
    "  (none)                on an X display the saver in a window of its own, as\n"
    "                        XScreenSaver hacks do; headless, the settings dialog\n"
    "\n"
    "Display:\n"
    "  --headless WxH        draw on an in-memory screen of W x H pixels (no X server)\n"
    "  --palette-display     headless: a 256-colour palette screen instead of true colour\n"
    "  --seed N              headless: the UTC time of day at start, N ms after midnight\n"
    "                        (0 <= N < 86400000), so the picture is reproducible\n"
    "  --frame-ms N          headless: virtual milliseconds per pass of the loop (default 16)\n"
    "  --input SCRIPT        headless: scripted input, a file or the text itself, e.g.\n"
    "                        \"move@10,move:5:5@11,key:esc@20,down:right@500ms,gone@30\"\n"
    "                        (key keyup syskey syskeyup down up move expose close gone\n"
    "                        terminate; @N is a poll count from 1, @Nms a clock time)\n"
    "  --preview-host WxH[+X+Y]\n"
    "                        headless: a host window of another program at X,Y (default\n"
    "                        0,0; -32768 to 32767, +-N for a negative one); without\n"
    "                        arguments the program runs as \"/p NUMBER\"\n"
    "                        with its number; an argument HOST is replaced by the number\n"
    "  --frames N            end the run after N passes of the loop (N frame steps) as\n"
    "                        a key press ends the saver\n"
    "  --snapshot FILE.png   headless: write the screen to FILE.png when the program ends\n"
    "  --config-dir DIR      where TESSIVA.INI lives (default $XDG_CONFIG_HOME/tessivane)\n"
    "\n"
    "X11 (used when DISPLAY is set and --headless is not given):\n"
    "  -root, --root         draw into the root window (XSCREENSAVER_WINDOW's, when set)\n"
    "  -window, --window     draw into a window of its own\n"
    "  -window-id ID, --window-id ID\n"
    "                        draw into the X window ID (XSCREENSAVER_WINDOW does the same)\n"
    "  -fps, --fps           show the frame rate\n"
    "  -display NAME         the X display to open\n"
    "  -sphere-size N, -clear, -no-clear, -clear-time N, -delay US, -defaults\n"
    "                        settings for this run only: they write nothing to\n"
    "                        TESSIVA.INI (the settings dialog's OK still does);\n"
    "                        -delay: US microseconds from one frame to the next\n"
    "                        (FrameDelay, default 5000; 0 runs as fast as it goes)\n"
    "\n"
    "  --version             the program's name and version\n"
    "  --help                this text\n";

bool ParseCount(const char* text, unsigned long limit, unsigned long* value) {
    long long v = 0;
    if (text == nullptr || !w32::ParseDecimal(text, 0, static_cast<long long>(limit), &v)) return false;
    *value = static_cast<unsigned long>(v);
    return true;
}

// An option no part of the front end knows, as a hack's command line would
// reject it: more than two characters after a dash, and not a switch
// letter with a colon ("-c:1234", as hosts pass a window number). Shorter
// texts ("-s", "-x") go to the program's switch table as they are.
bool UnknownOption(const std::string& argument) {
    if (argument.size() <= 2 || argument[0] != '-') return false;
    const bool switchLetter = std::strchr("cpsaCPSA", argument[1]) != nullptr;
    return !(switchLetter && argument[2] == ':');
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "tessivane: %s\n(tessivane --help lists the options)\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // What the layer shows of the program: the prefix of its messages, the
    // X class of its windows, its configuration folder.
    w32::SetProgramNames({"tessivane", "Tessivane", "Tessivane Vol.1"});
    bool headless = false;
    w32::HeadlessOptions headlessOptions;
    bool previewHost = false;
    RECT hostRect = {0, 0, 0, 0};
    unsigned long frames = 0;
    bool framesGiven = false;
    std::string snapshot;
    std::string configDir;
    std::string input;
    w32::X11Options x11;
    w32::X11OptionsFromEnvironment(&x11);
    w32::HackSettings hack;

    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        auto needsValue = [&](const char* name) { return value == nullptr ? Fail(std::string(name) + " needs a value") : 0; };
        if (a == "--help" || a == "-help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--version") {
            std::fputs("tessivane 1.20\n", stdout);
            return 0;
        } else if (a == "--") {
            ++i;
            break;
        } else if (a == "--headless") {
            if (needsValue("--headless")) return 2;
            if (!w32::ParseScreenSize(value, &headlessOptions.width, &headlessOptions.height)) return Fail("bad size for --headless: " + std::string(value));
            headless = true;
            ++i;
        } else if (a == "--palette-display") {
            headlessOptions.palette = true;
        } else if (a == "--seed") {
            unsigned long n = 0;
            if (needsValue("--seed")) return 2;
            if (!ParseCount(value, 86399999ul, &n)) return Fail("--seed takes 0 to 86399999 ms after midnight");
            headlessOptions.seeded = true;
            headlessOptions.seedMs = static_cast<std::uint32_t>(n);
            ++i;
        } else if (a == "--frame-ms") {
            unsigned long n = 0;
            if (needsValue("--frame-ms")) return 2;
            if (!ParseCount(value, 60000ul, &n)) return Fail("bad value for --frame-ms: " + std::string(value));
            headlessOptions.frameMs = static_cast<std::uint32_t>(n);
            ++i;
        } else if (a == "--frames") {
            if (needsValue("--frames")) return 2;
            if (!ParseCount(value, 0xFFFFFFFFul, &frames)) return Fail("bad value for --frames: " + std::string(value));
            framesGiven = true;
            ++i;
        } else if (a == "--snapshot") {
            if (needsValue("--snapshot")) return 2;
            snapshot = value;
            ++i;
        } else if (a == "--config-dir") {
            if (needsValue("--config-dir")) return 2;
            configDir = value;
            ++i;
        } else if (a == "--input") {
            if (needsValue("--input")) return 2;
            input = value;
            ++i;
        } else if (a == "--preview-host") {
            int w = 0, h = 0, x = 0, y = 0;
            if (needsValue("--preview-host")) return 2;
            if (!w32::ParseScreenSize(value, &w, &h, &x, &y)) return Fail("bad size for --preview-host: " + std::string(value));
            previewHost = true;
            hostRect = RECT{x, y, x + w, y + h};
            ++i;
        } else {
            int taken = w32::ParseX11Option(argc, argv, i, &x11);
            if (taken == 0) taken = w32::ParseHackOption(argc, argv, i, &hack);
            if (taken < 0) return Fail("bad or missing value for " + a);
            if (taken == 0 && UnknownOption(a)) return Fail("unknown option " + a);
            if (taken == 0) break;  // the program's own arguments begin
            i += taken - 1;
        }
    }
    std::vector<std::string> arguments(argv + i, argv + argc);

    // The directory is made by the first write of the settings, not here.
    if (!configDir.empty()) w32::SetProfileDirectory(configDir.c_str());
    if (hack.any) w32::ApplyHackSettings(hack);

    std::unique_ptr<w32::Display> display;
    w32::HeadlessDisplay* screen = nullptr;
    if (headless) {
        auto h = std::make_unique<w32::HeadlessDisplay>(headlessOptions);
        screen = h.get();
        w32::NativeId host = 0;
        if (previewHost) {
            host = screen->AddHostWindow(hostRect, "", "");
            const std::string number = std::to_string(host);
            if (arguments.empty()) arguments = {"/p", number};
            for (std::string& arg : arguments) {
                if (arg == "HOST") arg = number;
            }
        }
        if (!input.empty()) {
            std::string script = input;
            std::ifstream file(input);
            if (file) {
                std::stringstream text;
                text << file.rdbuf();
                script = text.str();
            }
            std::vector<w32::ScriptedEvent> events;
            std::string error;
            if (!w32::ParseInputScript(script, host, &events, &error)) return Fail(error);
            for (const w32::ScriptedEvent& e : events) screen->Schedule(e);
        }
        display = std::move(h);
    } else {
        if (previewHost || !input.empty() || !snapshot.empty()) {
            return Fail("--preview-host, --input and --snapshot need --headless");
        }
        if (std::getenv("DISPLAY") == nullptr && x11.displayName.empty()) {
            return Fail("no display: set DISPLAY or give --headless WxH");
        }
        // No mode: the animation in a window of its own, as a hack runs.
        if (arguments.empty() && x11.mode == w32::X11Mode::FullScreen) x11.mode = w32::X11Mode::OwnWindow;
        display = w32::CreateX11Display(x11);
        if (display == nullptr) return 1;
        w32::UseGtkDialogs(x11.displayName);  // dialogs as GTK windows on the same display
        const w32::NativeId target = w32::X11TargetWindow(*display);
        if (target != 0) arguments = {"/p", std::to_string(target)};
    }
    if (framesGiven) display = w32::LimitPasses(std::move(display), frames);
    w32::ResetUser();
    w32::SetDisplay(std::move(display));

    w32::SetCommandLine(w32::Win32CommandLine("tessivane", arguments).c_str());
    const std::string tail = w32::Win32CommandTail(arguments);
    std::vector<char> tailBuffer(tail.begin(), tail.end());
    tailBuffer.push_back('\0');

    const int result = WinMain(w32::ProgramInstance(), nullptr, tailBuffer.data(), SW_SHOWNORMAL);

    int status = result;
    if (!snapshot.empty()) {
        POINT origin = {0, 0};
        w32::Framebuffer* pixels = w32::CurrentDisplay().Pixels(0, &origin);
        if (pixels == nullptr || !w32::WritePng(*pixels, snapshot.c_str())) {
            std::fprintf(stderr, "tessivane: cannot write the snapshot %s\n", snapshot.c_str());
            if (status == 0) status = 1;
        }
    }
    return status;
}
