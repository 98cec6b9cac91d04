#!/usr/bin/env python3
"""The program's dialogs as GTK windows on a private Xvfb, worked with
xdotool as a user works them; the settings file is read afterwards.

Usage: gtk_e2e.py --program TESSIVANE --host X11_HOST --shots DIR CASE

Clicks go to the controls' positions: the dialog-unit rectangles of the
template scaled by the dialog window's size (its client area is the
template's 170 x 88 or 141 x 41 units, in English 190 x 88 or 170 x 41).
The locale chooses the language (Japanese unless a case says otherwise).
Screenshots land in DIR for a person to look at.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from locales import locale_env  # noqa: E402
from xvfb import Failure, Xvfb, case_arguments, check, run_case, wait_for  # noqa: E402

ARGS = None

ABOUT_UNITS = (170, 88)
PASSWORD_UNITS = (141, 41)
# Controls of the settings dialog in dialog units: x, y, width, height.
OK = (123, 6, 43, 14)
CANCEL = (123, 23, 43, 14)
CHECK_BOX = (9, 46, 101, 9)
UP_DOWN = (68, 58, 7, 12)  # against the edit's right edge, as tall as the edit
ABOUT_CAPTION = "Tessivane Vol.1の設定"
PASSWORD_CAPTION = "Tessivane Vol.1"
JAPANESE = "ja_JP.UTF-8"
# The English settings dialog: wider, its buttons further right.
ENGLISH_ABOUT_UNITS = (190, 88)
ENGLISH_ABOUT_CAPTION = "Tessivane Vol.1 Settings"
ENGLISH_OK = (143, 6, 43, 14)
ENGLISH_PASSWORD_UNITS = (170, 41)
ENGLISH_PASSWORD_OK = (65, 21, 40, 14)


LOCALES = None  # a directory of locales made for this run, when needed


def program_locale(locale):
    """The program's environment for a locale the system may lack (GTK then
    titles its windows in UTF-8 as a user's system would)."""
    global LOCALES
    if LOCALES is None:
        LOCALES = tempfile.mkdtemp(prefix="tessivane-locales-")
    return locale_env(locale, LOCALES)


class Dialog:
    """The program showing one dialog, found by its caption."""

    def __init__(self, xvfb, switch, caption, units, ini=None, locale=JAPANESE, env=None):
        self.xvfb = xvfb
        self.work = tempfile.mkdtemp(prefix="tessivane-dialogs-")
        self.config = os.path.join(self.work, "config")
        os.makedirs(self.config)
        self.ini = os.path.join(self.config, "TESSIVA.INI")
        if ini is not None:
            with open(self.ini, "w") as f:
                f.write(ini)
        self.before = ini
        env = dict(xvfb.env, TMPDIR=self.work, LANG=locale, **program_locale(locale), **(env or {}))
        for variable in ("LC_ALL", "LC_MESSAGES", "LANGUAGE"):
            env.pop(variable, None)
        self.process = subprocess.Popen([ARGS.program, "--config-dir", self.config, switch], env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.window = self.find(caption)
        self.units = units
        geometry = {}
        for line in xvfb.run("xdotool", "getwindowgeometry", "--shell", self.window).splitlines():
            key, _, value = line.partition("=")
            geometry[key] = int(value)
        self.x, self.y = geometry["X"], geometry["Y"]
        self.width, self.height = geometry["WIDTH"], geometry["HEIGHT"]
        time.sleep(0.8)  # let the window map, draw and take the focus

    def find(self, caption):
        def found():
            check(self.process.poll() is None, "the program ended before its dialog showed")
            try:
                return self.xvfb.run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % caption).split()
            except subprocess.CalledProcessError:
                return []

        windows = wait_for(found, 15, 0.1)
        check(windows, "no window titled %r" % caption)
        return windows[0]

    def click(self, rect, fx=0.5, fy=0.5):
        """A left click inside a control's dialog-unit rectangle."""
        x, y, w, h = rect
        sx = self.x + round((x + w * fx) * self.width / self.units[0])
        sy = self.y + round((y + h * fy) * self.height / self.units[1])
        self.xvfb.run("xdotool", "mousemove", str(sx), str(sy), "click", "1")
        time.sleep(0.25)

    def keys(self, *names):
        for name in names:
            self.xvfb.run("xdotool", "key", name)
            time.sleep(0.15)

    def close_box(self):
        self.xvfb.run(ARGS.host, "close", self.window)
        time.sleep(0.3)

    def shot(self, name):
        return self.xvfb.screenshot(ARGS.shots, name)

    def open(self):
        return self.process.poll() is None

    def ended(self, timeout=10):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end after its dialog closed")

    def file(self):
        if not os.path.exists(self.ini):
            return None
        with open(self.ini) as f:
            return f.read()

    def cleanup(self):
        if self.open():
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.work, ignore_errors=True)


FILE = "[Vol1]\nSphereSize=30\nClearCheck=1\nClearTime=20\n"


def settings_dialog_clicks(xvfb):
    d = Dialog(xvfb, "/c", ABOUT_CAPTION, ABOUT_UNITS)
    try:
        d.shot("settings_dialog")
        d.click(UP_DOWN, fy=0.25)
        d.click(UP_DOWN, fy=0.25)
        d.click(UP_DOWN, fy=0.75)
        d.click(CHECK_BOX, fx=0.05)
        d.shot("settings_dialog_after_clicks")
        check(d.file() is None, "nothing is written before OK")
        d.click(OK)
        check(d.ended() == 0, "exit code 0")
        check(d.file() == "[Vol1]\nSphereSize=30\nClearCheck=0\nClearTime=21\n", "OK wrote %r" % d.file())
    finally:
        d.cleanup()


def settings_dialog_keyboard(xvfb):
    d = Dialog(xvfb, "/c", ABOUT_CAPTION, ABOUT_UNITS, "[Vol1]\nClearCheck=0\n")
    try:
        # Tab stops: OK, Cancel, the trackbar, the check box; space ticks it,
        # Enter is OK.
        d.keys("Tab", "Tab", "Tab", "Right", "Right", "Tab", "space")
        d.shot("settings_dialog_keyboard")
        d.keys("Return")
        check(d.ended() == 0, "exit code 0")
        check(d.file() == "[Vol1]\nClearCheck=1\nSphereSize=32\nClearTime=20\n", "OK wrote %r" % d.file())
    finally:
        d.cleanup()


def settings_dialog_mnemonics_and_typing(xvfb):
    d = Dialog(xvfb, "/c", ABOUT_CAPTION, ABOUT_UNITS, FILE)
    try:
        # Alt+S: to the trackbar; End: its maximum. Then on through the
        # check box into the edit (its text all selected) and type over it.
        d.keys("alt+s", "End", "Tab", "Tab", "4", "5")
        d.shot("settings_dialog_typed")
        d.click(OK)
        check(d.ended() == 0, "exit code 0")
        check(d.file() == "[Vol1]\nSphereSize=100\nClearCheck=1\nClearTime=45\n", "OK wrote %r" % d.file())
    finally:
        d.cleanup()


def settings_dialog_cancels(xvfb, ways=("Cancel", "Escape", "close box"), caption=ABOUT_CAPTION, units=ABOUT_UNITS,
                            locale=JAPANESE):
    for how in ways:
        d = Dialog(xvfb, "/c", caption, units, FILE, locale=locale)
        try:
            d.click(CHECK_BOX, fx=0.05)
            d.click(UP_DOWN, fy=0.25)
            if how == "Cancel":
                d.click(CANCEL)
            elif how == "Escape":
                d.keys("Escape")
            else:
                d.close_box()
            check(d.ended() == 0, "exit code 0 after %s" % how)
            check(d.file() == FILE, "%s left the file as it was" % how)
        finally:
            d.cleanup()


def settings_dialog_save_failed(xvfb):
    """OK where the file cannot be written: a box of the same toolkit says
    so in the dialog's language, then the dialog closes as usual."""
    d = Dialog(xvfb, "/c", ABOUT_CAPTION, ABOUT_UNITS)
    try:
        os.makedirs(d.ini)  # TESSIVA.INI is a directory
        d.click(UP_DOWN, fy=0.25)
        d.click(OK)
        box = d.find("Error")
        time.sleep(0.5)
        d.shot("settings_save_failed")
        check(d.open(), "the dialog waits for the box")
        geometry = dict(line.partition("=")[::2] for line in
                        d.xvfb.run("xdotool", "getwindowgeometry", "--shell", box).splitlines())
        x, y = int(geometry["X"]) + int(geometry["WIDTH"]) // 2, int(geometry["Y"]) + int(geometry["HEIGHT"]) - 20
        d.xvfb.run("xdotool", "mousemove", str(x), str(y), "click", "1")  # its OK button
        check(d.ended() == 0, "exit code 0 once the box is closed")
        check(os.path.isdir(d.ini), "the directory stays")
    finally:
        d.cleanup()


def password_notice(xvfb):
    d = Dialog(xvfb, "/a", PASSWORD_CAPTION, PASSWORD_UNITS)
    try:
        d.shot("password_notice")
        d.keys("Escape")
        d.close_box()
        time.sleep(0.5)
        check(d.open(), "Esc and the close box leave the notice open")
        d.click((50, 21, 40, 14))
        check(d.ended() == 0, "OK closes the notice; exit code 0")
        check(d.file() is None, "the notice writes no settings")
    finally:
        d.cleanup()


def english_dialogs(xvfb):
    """LANG=C.UTF-8: the English dialogs, which behave as the Japanese ones."""
    d = Dialog(xvfb, "/c", ENGLISH_ABOUT_CAPTION, ENGLISH_ABOUT_UNITS, locale="C.UTF-8")
    try:
        d.shot("settings_dialog_english")
        d.click(UP_DOWN, fy=0.25)
        d.click(CHECK_BOX, fx=0.05)
        d.keys("alt+s", "End")
        d.click(ENGLISH_OK)
        check(d.ended() == 0, "exit code 0")
        check(d.file() == "[Vol1]\nSphereSize=100\nClearCheck=0\nClearTime=21\n", "OK wrote %r" % d.file())
    finally:
        d.cleanup()
    settings_dialog_cancels(xvfb, ("Escape", "close box"), ENGLISH_ABOUT_CAPTION, ENGLISH_ABOUT_UNITS, "C.UTF-8")
    d = Dialog(xvfb, "/a", PASSWORD_CAPTION, ENGLISH_PASSWORD_UNITS, locale="C.UTF-8")
    try:
        d.shot("password_notice_english")
        d.keys("Escape")
        time.sleep(0.5)
        check(d.open(), "Esc leaves the notice open")
        d.click(ENGLISH_PASSWORD_OK)
        check(d.ended() == 0, "OK closes the notice; exit code 0")
    finally:
        d.cleanup()


def japanese_without_japanese_font(xvfb):
    """A Japanese locale where no font has Japanese glyphs: the English
    dialog rather than boxes."""
    work = tempfile.mkdtemp(prefix="tessivane-fonts-")
    try:
        config = os.path.join(work, "fonts.conf")
        with open(config, "w") as f:
            f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>\n'
                    "<dir>/usr/share/fonts/truetype/dejavu</dir>\n<cachedir>%s</cachedir>\n</fontconfig>\n"
                    % os.path.join(work, "cache"))
        check(os.path.isdir("/usr/share/fonts/truetype/dejavu"), "DejaVu fonts are installed (fonts-dejavu-core)")
        d = Dialog(xvfb, "/c", ENGLISH_ABOUT_CAPTION, ENGLISH_ABOUT_UNITS, FILE, env={"FONTCONFIG_FILE": config})
        try:
            d.shot("settings_dialog_without_japanese_font")
            d.keys("Escape")
            check(d.ended() == 0, "exit code 0")
            check(d.file() == FILE, "Esc left the file as it was")
        finally:
            d.cleanup()
    finally:
        shutil.rmtree(work, ignore_errors=True)


CASES = {f.__name__: f for f in (settings_dialog_clicks, settings_dialog_keyboard,
                                  settings_dialog_mnemonics_and_typing, settings_dialog_cancels,
                                  settings_dialog_save_failed, password_notice, english_dialogs,
                                  japanese_without_japanese_font)}


def tear_down(xvfb):
    if xvfb:
        xvfb.stop()
    if LOCALES is not None:
        shutil.rmtree(LOCALES, ignore_errors=True)


def main():
    global ARGS
    ARGS = case_arguments(CASES).parse_args()
    return run_case(CASES, ARGS.case, Xvfb, tear_down,
                    (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired))


if __name__ == "__main__":
    sys.exit(main())
