#!/usr/bin/env python3
"""The Windows build's dialogs on Wine, worked by dialog_driver.exe with the
messages a user's clicks and keys send, and the settings file in the
prefix read afterwards.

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
# file after (UNCHANGED: byte for byte as before).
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

# Locale, its name in the log, the sessions, the language of the texts.
LOCALES = [
    ("ja_JP.UTF-8", "Japanese", [s[0] for s in SESSIONS], "ja"),
    ("C.UTF-8", "English", ENGLISH_SESSIONS, "en"),
]


def settings_path(wine):
    return os.path.join(wine.prefix, "drive_c", "windows", "TESSIVA.INI")


def read_settings(wine):
    path = settings_path(wine)
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read().decode("ascii", "replace")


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


def run_sessions(args, wine, display, names, language, failed):
    saver = os.path.join(args.bin, "tessivane.scr")
    driver = os.path.join(args.bin, "dialog_driver.exe")
    host = os.path.join(args.bin, "host.exe")
    tag = " (%s)" % language
    for switch in ("/c", "/a"):
        print("== the texts of %s%s" % (switch, tag), flush=True)
        wine.write_settings(None)
        code, _ = wine.run(display, host, "dialog", saver, switch, language, timeout=60)
        if code != 0:
            failed.append("texts of %s%s" % (switch, tag))
    for name, switch, before, actions, after in SESSIONS:
        if name not in names:
            continue
        print("== " + name + tag, flush=True)
        wine.write_settings(before)
        written_before = read_settings(wine)
        code, _ = wine.run(display, driver, saver, switch, *actions, timeout=90)
        now = read_settings(wine)
        want = written_before if after is UNCHANGED else crlf(after)
        ok = code == 0 and now == want
        if now != want:
            print("FAILED: the file is %r, expected %r" % (now, want))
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
            wines.append(wine_tests.Wine(args.arch, root, log, locale, "prefix-" + name.lower()))
        # The other prefixes boot while the first one's cases run.
        boots = [threading.Thread(target=w.boot, args=(display,)) for w in wines[1:]]
        for boot in boots:
            boot.start()
        wines[0].boot(display)
        for index, (wine, (locale, name, sessions, language)) in enumerate(zip(wines, LOCALES)):
            if index > 0:
                boots[index - 1].join()
            print("==== %s locale (%s)" % (name, locale), flush=True)
            run_sessions(args, wine, display, sessions, language, failed)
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
                wine.write_settings(FILE)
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
    total = sum(len(sessions) + 3 for _, _, sessions, _ in LOCALES)
    print("%d passed, %d failed" % (total - len(failed), len(failed)))
    for name in failed:
        print("failed: " + name)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
