#!/usr/bin/env python3
"""The whole program's dialogs on the headless display, driven by its
--input script: clicks at the controls' pixel positions (dialog units
converted with the headless base units, 6 x 12), keys, the close box.

Usage: headless_e2e.py --program TESSIVANE
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from file_modes import without_override  # noqa: E402


def px(x, y):
    """A point in dialog units as pixels of the dialog's client area."""
    return int(x * 6 / 4 + 0.5), int(y * 12 / 8 + 0.5)


def click(x, y, poll):
    cx, cy = px(x, y)
    return ["move:%d:%d@%d" % (cx, cy, poll), "down@%d" % (poll + 1), "up@%d" % (poll + 2)]


def key(name, poll):
    return ["key:%s@%d" % (name, poll), "keyup:%s@%d" % (name, poll + 1)]


CHECK_BOX = (12, 50)     # inside the check box's square
UP_ARROW = (71.5, 60)    # the upper half of the up-down control
OK = (144, 13)
CANCEL = (144, 30)
FILE = "[Vol1]\nSphereSize=30\nClearCheck=1\nClearTime=20\n"

# Switch, file before, input, file after (None: unchanged / still absent).
CASES = [
    ("clicks on the up arrow twice, the check box, then OK", "/c", FILE,
     click(*UP_ARROW, 5) + click(*UP_ARROW, 10) + click(*CHECK_BOX, 15) + click(*OK, 20),
     "[Vol1]\nSphereSize=30\nClearCheck=0\nClearTime=22\n"),
    ("Tab to the check box, space, Enter", "/c", FILE,
     key("tab", 5) + key("tab", 8) + key("tab", 11) + key("tab", 14) + key("space", 17) + key("return", 20),
     "[Vol1]\nSphereSize=30\nClearCheck=0\nClearTime=20\n"),
    ("changes, then Cancel", "/c", FILE, click(*CHECK_BOX, 5) + click(*CANCEL, 10), None),
    ("changes, then Esc", "/c", FILE, click(*UP_ARROW, 5) + key("esc", 10), None),
    ("changes, then the close box", "/c", FILE, click(*UP_ARROW, 5) + ["close@10"], None),
    ("the notice closes with Enter and writes nothing", "/a", None, key("return", 5), None),
]


# The box a failed save shows, "the settings could not be saved", by the
# user's language, in the dialogs' code page.
SAVE_FAILED = {"ja_JP.UTF-8": "設定を保存できませんでした。".encode("cp932"),
               "C.UTF-8": b"The settings could not be saved."}


def read_only_directory(work):
    config = os.path.join(work, "config")
    os.mkdir(config)
    with open(os.path.join(config, "TESSIVA.INI"), "w") as f:
        f.write(FILE)
    os.chmod(config, 0o555)
    return config


def ini_is_a_directory(work):
    os.mkdir(os.path.join(work, "TESSIVA.INI"))
    return work


def directory_is_a_file(work):
    config = os.path.join(work, "config")
    with open(config, "w") as f:
        f.write(FILE)
    return config


def read_only_file(work):
    ini = os.path.join(work, "TESSIVA.INI")
    with open(ini, "w") as f:
        f.write(FILE)
    os.chmod(ini, 0o444)
    return work


def writable(work):
    return work


# Where the settings cannot be kept, OK (after a change, since a value
# that is already there needs no write) says so and the dialog closes as
# usual; where they can, nothing is said. (name, set-up giving the
# configuration directory, whether the save fails)
SAVES = [
    ("a read-only directory", read_only_directory, True),
    ("TESSIVA.INI is a directory", ini_is_a_directory, True),
    ("the configuration directory is a file", directory_is_a_file, True),
    ("a read-only TESSIVA.INI", read_only_file, True),
    ("a writable directory", writable, False),
]


def snapshot(root):
    """Every path under root with its type and content."""
    found = {}
    if os.path.isfile(root):
        return {root: open(root, "rb").read()}
    for parent, dirs, files in os.walk(root):
        for name in dirs:
            found[os.path.join(parent, name)] = "dir"
        for name in files:
            path = os.path.join(parent, name)
            found[path] = open(path, "rb").read()
    return found


def check_saves(program):
    failed = 0
    cases = [(name, set_up, fails, "ja_JP.UTF-8") for name, set_up, fails in SAVES]
    cases.append((*SAVES[0], "C.UTF-8"))
    for name, set_up, fails, language in cases:
        environment = dict(os.environ, LANG=language)
        for variable in ("LC_ALL", "LC_MESSAGES"):
            environment.pop(variable, None)
        work = tempfile.mkdtemp(prefix="tessivane-headless-saves-")
        try:
            config = set_up(work)
            before = snapshot(work)
            result = subprocess.run(
                without_override() + [program, "--headless", "640x480", "--config-dir", config,
                                      "--input", ",".join(click(*UP_ARROW, 5) + click(*OK, 10)), "/c"],
                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=30, env=environment)
            said = SAVE_FAILED[language] in result.stdout
            unchanged = snapshot(work) == before
            # A failed save leaves the files as they were; a save changes them.
            ok = result.returncode == 0 and said == fails and unchanged == fails
            print("%s: OK with %s %s (%s)" % ("ok" if ok else "FAILED", name,
                                              "says the save failed" if fails else "saves and says nothing",
                                              language))
            if not ok:
                print("  exit code %d, said %s, files unchanged %s\n  %r" % (result.returncode, said, unchanged,
                                                                            result.stdout))
                failed += 1
        except subprocess.TimeoutExpired:
            print("FAILED: OK with %s: the dialog did not close" % name)
            failed += 1
        finally:
            for parent, dirs, _ in os.walk(work):
                for d in dirs:
                    os.chmod(os.path.join(parent, d), 0o755)
            shutil.rmtree(work, ignore_errors=True)
    return failed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    failed = check_saves(args.program)
    for name, switch, before, events, after in CASES:
        work = tempfile.mkdtemp(prefix="tessivane-headless-dialogs-")
        try:
            ini = os.path.join(work, "TESSIVA.INI")
            if before is not None:
                with open(ini, "w") as f:
                    f.write(before)
            result = subprocess.run(
                [args.program, "--headless", "640x480", "--config-dir", work, "--input", ",".join(events), switch],
                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=30)
            text = open(ini).read() if os.path.exists(ini) else None
            want = before if after is None else after
            ok = result.returncode == 0 and text == want
            print("%s: %s" % ("ok" if ok else "FAILED", name))
            if not ok:
                print("  exit code %d, file %r, expected %r\n  %s" % (result.returncode, text, want,
                                                                    result.stdout.decode(errors="replace")))
                failed += 1
        except subprocess.TimeoutExpired:
            print("FAILED: %s: the dialog did not close" % name)
            failed += 1
        finally:
            shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
