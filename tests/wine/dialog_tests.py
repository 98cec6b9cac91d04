#!/usr/bin/env python3
"""The Windows build's dialogs on Wine, worked by dialog_driver.exe with the
messages a user's clicks and keys send, and the settings file in the
prefix read afterwards.

The saver runs as an ordinary user would, under a Windows directory that
it cannot write: its settings go to %APPDATA%\\Tessivane\\TESSIVA.INI, an old
TESSIVA.INI in the Windows directory is read while that file is missing,
and nothing is ever written to the Windows directory.

    dialog_tests.py --arch i686|x86_64 --bin DIR [--shots DIR]

DIR holds tessivane.scr, dialog_driver.exe, dialog_conformance.exe and
host.exe of that build (the conformance program checks the dialog
functions and controls against the same table as on our layer; the host
reads back the dialogs' texts). Two Wine prefixes serve the cases: one in
a Japanese locale (ANSI code page 932), where every case runs, and one in
an English locale (LANG=C.UTF-8, code page 1252), booted meanwhile, for
the dialogs' texts and the ways to close them."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading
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


# The cases that run in the English locale too: the texts, OK writing the
# three keys, and the ways to close the dialogs that write nothing.
ENGLISH_SESSIONS = ["without a file OK writes the defaults", "Esc writes nothing", "the close box writes nothing",
                    "the notice stays open for Esc and the close box; OK closes it"]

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


# The sessions as run_sessions takes them: the switch among the actions.
def sessions_named(names):
    return [(n, None, b, [switch] + a, f) for n, switch, b, a, f in SESSIONS if n in names]


# Locale, its name in the log, the sessions, the language of the texts. The
# old file's cases run in the first.
LOCALES = [
    ("ja_JP.UTF-8", "Japanese", sessions_named([s[0] for s in SESSIONS]) +
     [(n, o, b, ["/c"] + a, f) for n, o, b, a, f in MIGRATIONS], "ja"),
    ("C.UTF-8", "English", sessions_named(ENGLISH_SESSIONS), "en"),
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


def run_sessions(args, wine, display, places, sessions, language, failed):
    """The texts of both dialogs in `language`, then the sessions, each a
    (name, old file, user's file before, actions, user's file after)."""
    saver = os.path.join(args.bin, "tessivane.scr")
    driver = os.path.join(args.bin, "dialog_driver.exe")
    host = os.path.join(args.bin, "host.exe")
    tag = " (%s)" % language
    for switch in ("/c", "/a"):
        print("== the texts of %s%s" % (switch, tag), flush=True)
        wine.write_settings(None, places.old)
        put_user_file(places, None)
        code, _ = wine.run(display, host, "dialog", saver, switch, language, timeout=60)
        if code != 0:
            failed.append("texts of %s%s" % (switch, tag))
    for name, old, before, actions, after in sessions:
        print("== " + name + tag, flush=True)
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
            failed.append(name + tag)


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
    wines = []
    display = None
    try:
        display = wine_tests.Display(24, log)
        for locale, name, _, _ in LOCALES:
            wines.append(wine_tests.Wine(args.arch, root, log, locale, "prefix-" + name.lower(), ordinary_user=True))
        # The other prefixes boot while the first one's cases run.
        boots = [threading.Thread(target=w.boot, args=(display,)) for w in wines[1:]]
        for boot in boots:
            boot.start()
        wines[0].boot(display)
        for index, (wine, (locale, name, sessions, language)) in enumerate(zip(wines, LOCALES)):
            if index > 0:
                boots[index - 1].join()
            print("==== %s locale (%s)" % (name, locale), flush=True)
            places = Places(wine, display)
            os.chmod(wine.windows_directory(), 0o555)
            print("== the Windows directory is unwritable", flush=True)
            if not windows_directory_is_unwritable(wine, display):
                failed.append("the Windows directory is unwritable (%s)" % language)
            run_sessions(args, wine, display, places, sessions, language, failed)
            conformance = os.path.join(args.bin, "dialog_conformance.exe")
            if index == 0:
                print("== the dialog functions and controls as the settings dialog uses them", flush=True)
                code, _ = wine.run(display, conformance, timeout=60)
                if code != 0:
                    failed.append("dialog conformance")
            else:
                print("== every text of the English dialogs fits its control", flush=True)
                code, _ = wine.run(display, conformance, wine_tests.windows_path(saver), timeout=60)
                if code != 0:
                    failed.append("English texts fit")
            if args.shots:
                os.makedirs(args.shots, exist_ok=True)
                put_user_file(places, FILE)
                suffix = "" if index == 0 else "-" + name.lower()
                screenshot(args, display, wine, driver, saver, "/c", "settings-dialog" + suffix)
                screenshot(args, display, wine, driver, saver, "/a", "password-notice" + suffix)
            wine.kill()
    finally:
        for wine in wines:
            wine.kill()
        if display is not None:
            display.close()
        log.close()
        if failed:
            print("log kept in " + root)
        else:
            shutil.rmtree(root, ignore_errors=True)
    total = sum(len(sessions) + 4 for _, _, sessions, _ in LOCALES)
    print("%d passed, %d failed" % (total - len(failed), len(failed)))
    for name in failed:
        print("failed: " + name)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
