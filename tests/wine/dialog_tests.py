#!/usr/bin/env python3
"""The Windows build's dialogs on Wine, worked by dialog_driver.exe with the
messages a user's clicks and keys send, and the settings file in the
prefix read afterwards.

The saver runs as an ordinary user would, under a Windows directory that
it cannot write: its settings go to %APPDATA%\\Tessivane\\TESSIVA.INI, an old
TESSIVA.INI in the Windows directory is read while that file is missing,
and nothing is ever written to the Windows directory.

    dialog_tests.py --arch i686|x86_64 --bin DIR [--shots DIR]

DIR holds tessivane.scr, dialog_driver.exe and dialog_conformance.exe of
that build (the last checks the dialog functions and controls against the
same table as on our layer). One Wine
prefix (Japanese locale, so the ANSI code page is 932) serves all cases."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine_tests  # noqa: E402  (the harness: Xvfb, the Wine prefix)

UNCHANGED = object()
FILE = "[Vol1]\nSphereSize=30\nClearCheck=1\nClearTime=20\n"


def crlf(text):
    return text.replace("\n", "\r\n")


# Switch, settings file before (None: no file), the driver's actions, the
# file after (UNCHANGED: byte for byte as before). The file is the one in
# the user's application-data folder; the Windows directory holds none.
SESSIONS = [
    ("ClearCheck 2 opens the box clear; OK writes it back",
     "/c", "[Vol1]\nSphereSize=50\nClearCheck=2\nClearTime=90\n",
     ["expect-check:0", "expect-enabled:0", "expect-text:90", "expect-pos:90", "expect-size:50", "ok"],
     "[Vol1]\nSphereSize=50\nClearCheck=2\nClearTime=90\n"),
    ("without a file OK writes the defaults",
     "/c", None, ["expect-check:1", "expect-enabled:1", "ok"],
     "[Vol1]\nSphereSize=30\nClearCheck=1\nClearTime=20\n"),
    ("a typed number above the range: the up-down at 120, the edit as typed",
     "/c", FILE, ["text:500", "expect-pos:120", "expect-text:500", "ok"],
     "[Vol1]\nSphereSize=30\nClearCheck=1\nClearTime=120\n"),
    ("text that is no number leaves the last position",
     "/c", FILE, ["spin:33", "expect-text:33", "text:abc", "expect-pos:33", "text:", "expect-pos:33", "ok"],
     "[Vol1]\nSphereSize=30\nClearCheck=1\nClearTime=33\n"),
    ("settings outside the ranges: shown as read, written as the bounds",
     "/c", "[Vol1]\nSphereSize=250\nClearCheck=1\nClearTime=-5\n",
     ["expect-size:100", "expect-text:4294967291", "expect-pos:1", "ok"],
     "[Vol1]\nSphereSize=100\nClearCheck=1\nClearTime=1\n"),
    ("clearing the box disables the interval and OK still writes it",
     "/c", FILE, ["check", "expect-check:0", "expect-enabled:0", "spin:40", "expect-text:40", "track:77", "ok"],
     "[Vol1]\nSphereSize=77\nClearCheck=0\nClearTime=40\n"),
    ("Cancel writes nothing", "/c", FILE, ["check", "spin:40", "track:77", "cancel"], UNCHANGED),
    ("Esc writes nothing", "/c", FILE, ["check", "spin:40", "esc"], UNCHANGED),
    ("the close box writes nothing", "/c", FILE, ["track:90", "close"], UNCHANGED),
    ("Cancel without a file creates none", "/c", None, ["cancel"], UNCHANGED),
    ("the notice stays open for Esc and the close box; OK closes it",
     "/a", None, ["esc", "expect-open", "close", "expect-open", "ok"], UNCHANGED),
]


OLD = "[Vol1]\nSphereSize=50\nClearCheck=2\nClearTime=90\n"

# Sessions with an old file in the Windows directory: the file there (None:
# none), the file in the user's folder before (None: none; FOLDER_IS_A_FILE:
# the folder's name is taken by a file), the actions, the user's file after.
FOLDER_IS_A_FILE = object()
# The old file as the system kept an ordinary user's copy of it.
VIRTUAL_STORE = object()
VIRTUAL_STORE_FILE = "[Vol1]\nSphereSize=40\nClearCheck=1\nClearTime=7\n"
MIGRATIONS = [
    ("an old file is read while the user has none; OK writes the user's",
     OLD, None, ["expect-size:50", "expect-check:0", "expect-text:90", "track:60", "ok"],
     "[Vol1]\nSphereSize=60\nClearCheck=2\nClearTime=90\n"),
    ("the user's file is read, not the old one",
     OLD, "[Vol1]\nSphereSize=70\nClearCheck=1\nClearTime=5\n",
     ["expect-size:70", "expect-check:1", "expect-text:5", "ok"],
     "[Vol1]\nSphereSize=70\nClearCheck=1\nClearTime=5\n"),
    ("Cancel with only an old file makes no file of the user's",
     OLD, None, ["track:60", "cancel"], None),
    ("the system's VirtualStore copy of an old file is read before the Windows directory's",
     OLD, VIRTUAL_STORE, ["expect-size:40", "expect-text:7", "ok"],
     "[Vol1]\nSphereSize=40\nClearCheck=1\nClearTime=7\n"),
    ("a folder that cannot be made: OK says the save failed",
     OLD, FOLDER_IS_A_FILE, ["track:60", "ok", "expect-save-failed"], FOLDER_IS_A_FILE),
]


class Places:
    """Where the settings files lie in the prefix."""

    def __init__(self, wine, display):
        self.folder = os.path.join(wine.application_data(display), "Tessivane")
        self.virtual_store = os.path.join(wine.local_application_data(display), "VirtualStore", "windows",
                                          "TESSIVA.INI")
        self.user = os.path.join(self.folder, "TESSIVA.INI")
        self.old = os.path.join(wine.windows_directory(), "TESSIVA.INI")


def read_file(path):
    if os.path.isfile(path):
        with open(path, "rb") as f:
            return f.read().decode("ascii", "replace")
    return FOLDER_IS_A_FILE if os.path.isfile(os.path.dirname(path)) else None


def put_user_file(places, text):
    """The user's settings file as `text` (None: neither file nor folder;
    VIRTUAL_STORE: none, and the system's copy of the old file)."""
    if os.path.exists(places.virtual_store):
        os.remove(places.virtual_store)
    if text is VIRTUAL_STORE:
        os.makedirs(os.path.dirname(places.virtual_store), exist_ok=True)
        with open(places.virtual_store, "w", newline="\r\n") as f:
            f.write(VIRTUAL_STORE_FILE)
        text = None
    if os.path.isfile(places.folder):
        os.remove(places.folder)
    shutil.rmtree(places.folder, ignore_errors=True)
    if text is FOLDER_IS_A_FILE:
        with open(places.folder, "w") as f:
            f.write("not a folder")
    elif text is not None:
        os.makedirs(places.folder)
        with open(places.user, "w", newline="\r\n") as f:
            f.write(text)


def windows_directory_is_unwritable(wine, display):
    """A program of the prefix cannot make a file in the Windows directory."""
    probe = os.path.join(wine.windows_directory(), "probe.txt")
    wine.run(display, "cmd", "/c", "echo x > C:\\windows\\probe.txt", timeout=60)
    made = os.path.exists(probe)
    if made:
        os.remove(probe)
    return not made


def screenshot(args, display, wine, driver, saver, switch, name):
    """Holds the dialog open for a screenshot, then cancels it."""
    process = wine.start(display, driver, saver, switch, "hold:3000", "ok" if switch == "/a" else "cancel")
    for line in process.stdout:
        sys.stdout.write(line)
        if line.startswith("holding"):
            time.sleep(1.0)  # let the dialog paint
            path = os.path.join(args.shots, "%s-%s.png" % (args.arch, name))
            display.screenshot(path)
            print("screenshot: " + path)
    process.wait(timeout=60)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--arch", choices=["i686", "x86_64"], required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--shots")
    args = parser.parse_args()
    saver = os.path.join(args.bin, "tessivane.scr")
    driver = os.path.join(args.bin, "dialog_driver.exe")
    root = tempfile.mkdtemp(prefix="tessivane-wine-dialogs-")
    log = open(os.path.join(root, "log"), "w")
    failed = []
    wine = display = None
    try:
        wine = wine_tests.Wine(args.arch, root, log, ordinary_user=True)
        display = wine_tests.Display(24, log)
        wine.boot(display)
        places = Places(wine, display)
        os.chmod(wine.windows_directory(), 0o555)
        print("== the Windows directory is unwritable", flush=True)
        if not windows_directory_is_unwritable(wine, display):
            failed.append("the Windows directory is unwritable")
        for name, old, before, actions, after in (
                [(n, None, b, [s] + a, f) for n, s, b, a, f in SESSIONS] +
                [(n, o, b, ["/c"] + a, f) for n, o, b, a, f in MIGRATIONS]):
            print("== " + name, flush=True)
            wine.write_settings(old, places.old)
            put_user_file(places, before)
            written_before = read_file(places.user)
            old_before = read_file(places.old)
            code, _ = wine.run(display, driver, saver, *actions, timeout=90)
            now = read_file(places.user)
            if after is UNCHANGED or after is None:
                want = written_before if after is UNCHANGED else None
            else:
                want = after if after is FOLDER_IS_A_FILE else crlf(after)
            ok = code == 0 and now == want
            if now != want:
                print("FAILED: the file is %r, expected %r" % (now, want))
            if read_file(places.old) != old_before:
                print("FAILED: the Windows directory's file changed")
                ok = False
            if not ok:
                failed.append(name)
        print("== the dialog functions and controls as the settings dialog uses them", flush=True)
        code, _ = wine.run(display, os.path.join(args.bin, "dialog_conformance.exe"), timeout=60)
        if code != 0:
            failed.append("dialog conformance")
        if args.shots:
            os.makedirs(args.shots, exist_ok=True)
            put_user_file(places, FILE)
            screenshot(args, display, wine, driver, saver, "/c", "settings-dialog")
            screenshot(args, display, wine, driver, saver, "/a", "password-notice")
    finally:
        if wine is not None:
            wine.kill()
        if display is not None:
            display.close()
        log.close()
        if failed:
            print("log kept in " + root)
        else:
            shutil.rmtree(root, ignore_errors=True)
    print("%d passed, %d failed" % (len(SESSIONS) + len(MIGRATIONS) + 2 - len(failed), len(failed)))
    for name in failed:
        print("failed: " + name)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
