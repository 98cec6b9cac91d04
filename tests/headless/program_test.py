#!/usr/bin/env python3
"""Whole runs of the Linux program on the headless display: its options,
scripted input, and the frame limit, checked against each other."""
import os
import subprocess
import sys
import tempfile

PROGRAM = sys.argv[1]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)


def run(args, env=None, timeout=60):
    environment = dict(os.environ)
    if env is not None:
        environment.update(env)
    return subprocess.run([PROGRAM] + args, capture_output=True, text=True, timeout=timeout, env=environment)


def snapshot(work, name, args):
    path = os.path.join(work, name + ".png")
    result = run(["--config-dir", os.path.join(work, "config"), "--headless", "200x150", "--seed", "777",
                  "--snapshot", path] + args)
    check(result.returncode == 0, "%s: exit code %d, %s" % (name, result.returncode, result.stderr))
    with open(path, "rb") as f:
        return f.read()


def main():
    help_run = run(["--help"])
    check(help_run.returncode == 0, "--help exit code %d" % help_run.returncode)
    for option in ["--headless", "--palette-display", "--seed", "--frames", "--snapshot", "--config-dir",
                   "--frame-ms", "--input", "--preview-host", "-root", "-window-id", "--window-id", "-fps",
                   "-delay", "--version", "--help"]:
        check(option in help_run.stdout, "--help does not list " + option)

    version_run = run(["--version"])
    check(version_run.returncode == 0 and version_run.stdout == "tessivane 1.20\n",
          "--version: exit code %d, %r" % (version_run.returncode, version_run.stdout))

    for bad in [["--headless", "0x0", "/s"], ["--headless"], ["--headless", "64x48", "--seed", "86400000", "/s"],
                ["--headless", "64x48", "--frames", "x", "/s"], ["--headless", "64x48", "--bogus", "/s"],
                ["--headless", "64x48", "--input", "jump@1", "/s"], ["--input", "key@1", "/s"], ["--snapshot", "x.png", "/s"],
                ["--headless", "64x48", "--preview-host", "10x10+1", "/p"],
                # Numbers are decimal and within their types, never wrapped.
                ["--headless", "4294967297x100", "/s"], ["--headless", "64x0x30", "/s"],
                ["--headless", "64x48", "--preview-host", "10x10+2147483647+0"],
                ["--headless", "64x48", "--preview-host", "10x10+0+-2147483648"],
                ["--headless", "64x48", "--preview-host", "4294967306x10"],
                ["--headless", "64x48", "--frames", "4294967296", "/s"], ["--headless", "64x48", "--frames", "-1", "/s"],
                ["--headless", "64x48", "--frames", "0x10", "/s"],
                ["--headless", "64x48", "--input", "key@4294967297", "/s"],
                ["--headless", "64x48", "--input", "key@0x10", "/s"]]:
        result = run(bad)
        check(result.returncode == 2 and "tessivane:" in result.stderr,
              "%s: exit code %d, stderr %r" % (" ".join(bad), result.returncode, result.stderr))

    # Options of other hacks, or mistyped ones, are refused by name, as a
    # hack refuses them, rather than taken for the settings dialog's switch.
    for bad, name in [(["-speed", "5"], "-speed"), (["-visual"], "-visual"), (["-fps", "-foo"], "-foo"),
                      (["--headless", "64x48", "-sx", "/s"], "-sx"), (["-fps", "--", "-foo"], None)]:
        result = run(bad)
        if name is None:
            # After "--" everything is the program's own: the switch table's.
            check(result.returncode != 2 or "unknown option" not in result.stderr,
                  "%s: refused after --: %r" % (" ".join(bad), result.stderr))
            continue
        check(result.returncode == 2 and result.stderr.startswith("tessivane: unknown option %s\n" % name)
              and "--help" in result.stderr, "%s: exit code %d, stderr %r" % (" ".join(bad), result.returncode,
                                                                            result.stderr))
    # Two characters go to the switch table, and so does a switch letter
    # with a colon and a number, as hosts pass it: the settings dialog,
    # which a headless run with nothing to click ends by itself.
    for switch in ["-x", "-c:1234", "/c:1234", "-P:5"]:
        result = run(["--headless", "64x48", "--frames", "3", switch])
        check(result.returncode == 0, "%s: exit code %d, %r" % (switch, result.returncode, result.stderr))
    # A preview host at the far ends of the positions: the offsets of the
    # preview's drawing stay within their types.
    for host in ["64x48+32767+32767", "64x48+-32768+-32768", "16384x16384+-32768+32767"]:
        result = run(["--headless", "64x48", "--preview-host", host, "--frames", "3"])
        check(result.returncode == 0 and result.stderr == "",
              "preview host %s: exit code %d, stderr %r" % (host, result.returncode, result.stderr))
    # A settings file that is no regular file reads as missing and never
    # blocks the start, also where XScreenSaver's options copy it.
    for name, make in [("a FIFO", os.mkfifo), ("a link to /dev/zero", lambda p: os.symlink("/dev/zero", p))]:
        for extra in [[], ["-sphere-size", "50"]]:
            with tempfile.TemporaryDirectory() as work:
                make(os.path.join(work, "TESSIVA.INI"))
                try:
                    result = run(["--config-dir", work, "--headless", "64x48", "--frames", "3"] + extra + ["/s"],
                                 timeout=20)
                    check(result.returncode == 0, "TESSIVA.INI %s %s: exit code %d, %r"
                          % (name, " ".join(extra), result.returncode, result.stderr))
                except subprocess.TimeoutExpired:
                    check(False, "TESSIVA.INI %s %s: the start blocked" % (name, " ".join(extra)))

    # An input script's times are decimal: @010 is the tenth poll.
    with tempfile.TemporaryDirectory() as work:
        check(snapshot(work, "octal", ["--input", "key@010", "/s"]) == snapshot(work, "ten", ["--frames", "10", "/s"]),
              "@010 is not the tenth poll")

    environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "XSCREENSAVER_WINDOW")}
    result = subprocess.run([PROGRAM, "/s"], capture_output=True, text=True, timeout=30, env=environment)
    check(result.returncode == 2 and "no display" in result.stderr,
          "without a display: exit code %d, %r" % (result.returncode, result.stderr))

    with tempfile.TemporaryDirectory() as work:
        # A key at poll 5 ends the saver after the fifth frame, as --frames 5 does.
        by_frames = snapshot(work, "frames5", ["--frames", "5", "/s"])
        by_key = snapshot(work, "key5", ["--input", "key:esc@5", "/s"])
        check(by_frames == by_key, "a key at poll 5 and --frames 5 leave different pictures")
        check(by_frames != snapshot(work, "frames6", ["--frames", "6", "/s"]), "frames 5 and 6 look the same")
        # Only the settings dialog's OK makes the configuration directory.
        check(not os.path.exists(os.path.join(work, "config")), "--config-dir made its directory for /s")

        # Seven mouse moves from a script file: the seventh ends the saver.
        script = os.path.join(work, "moves.txt")
        with open(script, "w") as f:
            f.write("\n".join("move@%d" % poll for poll in range(1, 8)) + "\n")
        check(snapshot(work, "moves", ["--input", script, "/s"]) == snapshot(work, "frames7", ["--frames", "7", "/s"]),
              "seven scripted mouse moves do not end the saver at the seventh pass")

        # The host window goes at poll 10: the preview ends with 9 frames drawn.
        host = ["--preview-host", "120x90+30+20"]
        gone = snapshot(work, "gone", host + ["--input", "gone@10"])
        check(gone == snapshot(work, "preview9", host + ["--frames", "9"]),
              "the preview did not end when its host went away")
        # HOST stands for the host window's number.
        check(gone == snapshot(work, "named", host + ["--input", "gone@10", "/p", "HOST"]),
              "HOST is not the host window's number")

        # Time-based input on the virtual clock: 10 ms a pass, a key at 100 ms is pass 11.
        check(snapshot(work, "timed", ["--frame-ms", "10", "--input", "key@100ms", "/s"]) ==
              snapshot(work, "frames11", ["--frame-ms", "10", "--frames", "11", "/s"]),
              "a key at 100 ms does not arrive at pass 11")

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


sys.exit(main())
