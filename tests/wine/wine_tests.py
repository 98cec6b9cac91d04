#!/usr/bin/env python3
"""End-to-end tests of the Windows build on Wine, in an Xvfb of its own.

One Wine prefix in a temporary directory serves all cases of one run:
the full-screen saver and the input that ends it, the preview in a host
window, the two dialogs, the periodic clear, the 256-colour display and
the conformance program. Usage:

    wine_tests.py --arch i686|x86_64 --bin DIR [--shots DIR] [CASE ...]

DIR holds tessivane.scr, host.exe and conformance.exe of that build."""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from file_modes import without_override  # noqa: E402
from locales import locale_env  # noqa: E402
from xvfb import Failure, check_pace, dissolve_span, process_cpu_seconds, wait_for  # noqa: E402

SCREEN = (800, 600)
FONT_SUBSTITUTES = r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes"


def check(condition, what):
    print(("ok: " if condition else "FAILED: ") + what, flush=True)
    if not condition:
        raise Failure(what)


class Display:
    """An Xvfb of its own, found through -displayfd."""

    def __init__(self, depth, log):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             "%dx%dx%d" % (SCREEN[0], SCREEN[1], depth), "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=log, stderr=log)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise Failure("Xvfb did not start")
                number += chunk
        self.name = ":" + number.decode().strip()

    def close(self):
        self.process.terminate()
        self.process.wait()

    def run(self, *args):
        env = dict(os.environ, DISPLAY=self.name)
        subprocess.run(list(args), env=env, check=True)

    def xwd(self):
        env = dict(os.environ, DISPLAY=self.name)
        return subprocess.run(["xwd", "-root", "-silent"], env=env, check=True,
                              stdout=subprocess.PIPE).stdout

    def lit_fraction(self, area=None, background=0):
        """The share of the screen's pixels (or of an area's) that are not
        the background (RGB, default black)."""
        return lit_fraction(self.xwd(), area, background)

    def screenshot(self, path):
        env = dict(os.environ, DISPLAY=self.name)
        subprocess.run(["import", "-window", "root", path], env=env, check=True)


def lit_fraction(dump, area=None, background=0):
    """Share of the pixels in an X window dump that are not the background,
    sampled on a grid, in the area (x, y, width, height) or everywhere."""
    header = struct.unpack(">25I", dump[:100])
    header_size, depth, width, height = header[0], header[3], header[4], header[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = header[7], header[11], header[12], header[19]
    colours = dump[header_size:header_size + 12 * ncolors]
    pixels = dump[header_size + 12 * ncolors:]
    left, top, cx, cy = area or (0, 0, width, height)
    rows = [pixels[y * bytes_per_line:(y + 1) * bytes_per_line] for y in range(top, top + cy, 3)]
    if bits_per_pixel in (24, 32):
        size = bits_per_pixel // 8
        order = "little" if byte_order == 0 else "big"
        total = lit = 0
        for row in rows:
            for x in range(left, left + cx, 3):
                value = int.from_bytes(row[x * size:x * size + size], order) & 0xFFFFFF
                total += 1
                lit += value != background
        return lit / total
    if bits_per_pixel == 8 and area is None and background == 0:
        black = set()
        for i in range(ncolors):
            pixel, red, green, blue = struct.unpack(">IHHH", colours[12 * i:12 * i + 10])
            if red == green == blue == 0:
                black.add(pixel)
        table = bytes(0 if i in black else 1 for i in range(256))
        total = lit = 0
        for row in rows:
            sample = row[:width:3].translate(table)
            total += len(sample)
            lit += sample.count(1)
        return lit / total
    raise Failure("unexpected X dump: depth %d, %d bits a pixel" % (depth, bits_per_pixel))


class Wine:
    """A fresh Wine prefix, by default in a Japanese locale (ANSI code page
    932); `locale` C.UTF-8 gives an English system (code page 1252). With
    `ordinary_user`, every Wine process (the server too, which opens the
    files) runs without the capabilities that override file modes."""

    def __init__(self, arch, root, log, locale="ja_JP.UTF-8", name="prefix", ordinary_user=False):
        self.log = log
        self.command = without_override() if ordinary_user else []
        self.prefix = os.path.join(root, name)
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", LANG=locale, LC_ALL=locale)
        for variable in ("DISPLAY", "LC_MESSAGES", "LANGUAGE"):
            self.env.pop(variable, None)
        if arch == "i686":
            self.env["WINEARCH"] = "win32"
        self.env.update(locale_env(locale, os.path.join(root, "locale"), log))

    def environment(self, display):
        env = dict(self.env)
        if display:
            env["DISPLAY"] = display.name
        return env

    def boot(self, display):
        subprocess.run(self.command + ["wineboot", "-i"], env=self.environment(display), check=True,
                       stdout=self.log, stderr=self.log, timeout=240)
        self.wait()
        # The dialogs' font, a Japanese system font, shown with IPA P Gothic.
        subprocess.run(self.command + ["wine", "reg", "add", FONT_SUBSTITUTES, "/v", "ＭＳ Ｐゴシック", "/d", "IPAPGothic", "/f"],
                       env=self.environment(display), check=True, stdout=self.log, stderr=self.log, timeout=60)
        self.wait()

    def wait(self):
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=60)

    def kill(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=self.log, stderr=self.log)

    def start(self, display, *args, capture=True):
        """Starts a program; its output is read from .stdout when captured,
        else it goes to the log."""
        return subprocess.Popen(self.command + ["wine"] + list(args), env=self.environment(display),
                                stdout=subprocess.PIPE if capture else self.log, stderr=self.log, text=True)

    def run(self, display, *args, timeout=60):
        started = time.monotonic()
        result = subprocess.run(self.command + ["wine"] + list(args), env=self.environment(display),
                                stdout=subprocess.PIPE,
                                stderr=self.log, text=True, timeout=timeout)
        sys.stdout.write(result.stdout)
        return result.returncode, time.monotonic() - started

    def windows_directory(self):
        return os.path.join(self.prefix, "drive_c", "windows")

    def output(self, display, *args):
        """What a Wine program that must succeed prints, stripped."""
        return subprocess.run(self.command + ["wine"] + list(args), env=self.environment(display),
                              stdout=subprocess.PIPE, stderr=self.log, text=True, timeout=60,
                              check=True).stdout.strip()

    def unix_path(self, display, windows_name):
        """This machine's name for a file the prefix names C:\\..."""
        return self.output(display, "winepath", "-u", windows_name)

    def folder(self, display, variable):
        """A folder of the user's that a variable names (APPDATA,
        LOCALAPPDATA), as a path of this machine."""
        return self.unix_path(display, self.output(display, "cmd", "/c", "echo", "%" + variable + "%"))

    def application_data(self, display):
        return self.folder(display, "APPDATA")

    def local_application_data(self, display):
        return self.folder(display, "LOCALAPPDATA")

    def write_settings(self, text, path=None):
        """The settings file (by default the old one, in the Windows
        directory) written with CR LF line ends, or removed for None."""
        if path is None:
            path = os.path.join(self.windows_directory(), "TESSIVA.INI")
        if text is None:
            if os.path.exists(path):
                os.remove(path)
            return
        with open(path, "w", newline="\r\n") as f:
            f.write(text)


def windows_path(path):
    """The name Wine gives a file of this machine (drive Z: is the root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wait_exit(process, seconds):
    try:
        return process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        return None


class Run:
    def __init__(self, args, root, log):
        self.args = args
        self.root = root
        self.log = log
        self.saver = os.path.join(args.bin, "tessivane.scr")
        self.host = os.path.join(args.bin, "host.exe")
        self.conformance = os.path.join(args.bin, "conformance.exe")
        self.wine = Wine(args.arch, root, log)
        self.display = Display(24, log)

    def shot(self, display, name):
        if self.args.shots:
            os.makedirs(self.args.shots, exist_ok=True)
            display.screenshot(os.path.join(self.args.shots, "%s-%s.png" % (self.args.arch, name)))

    def start_saver(self, display):
        saver = self.wine.start(display, self.saver, "/s", capture=False)
        drawn = wait_for(lambda: display.lit_fraction() > 0.05, 15, 0.1)
        check(drawn, "/s draws spheres on the screen within seconds")
        return saver

    def end_saver(self, saver, what):
        code = wait_exit(saver, 10)
        check(code == 0, "%s ends the saver with exit code 0 (got %s)" % (what, code))

    def case_saver(self):
        self.wine.write_settings("[Vol1]\nClearCheck=0\n")
        saver = self.start_saver(self.display)
        self.shot(self.display, "saver")
        code, _ = self.wine.run(self.display, self.host, "saver", "24")
        check(code == 0, "the saver window covers the screen, topmost, in code page 932")
        code, _ = self.wine.run(self.display, self.host, "icon", self.saver)
        check(code == 0, "the saver's icon loads at both sizes")
        code, _ = self.wine.run(self.display, self.host, "strings", self.saver)
        check(code == 0, "the saver's name is string 1, in Japanese and in English")
        samples = [fraction for _, fraction in sample_lit_timed(self.display, 2.0)]
        check(all(samples[i] >= 0.9 * max(samples[:i + 1]) for i in range(len(samples))),
              "without ClearCheck the screen is never cleared")
        code, seconds = self.wine.run(self.display, self.saver, "/p", "12345", timeout=20)
        check(code == 0 and seconds < 8, "/p while a saver runs ends at once with exit code 0 (%s, %.1f s)"
              % (code, seconds))
        check(saver.poll() is None, "the saver runs on after that")
        for i in range(6):
            self.display.run("xdotool", "mousemove", str(100 + 40 * i), str(150 + 20 * i))
            time.sleep(0.25)
        time.sleep(1.0)
        check(saver.poll() is None, "six mouse moves leave the saver running")
        self.display.run("xdotool", "mousemove", "500", "400")
        self.end_saver(saver, "the seventh mouse move")

    def case_input(self):
        self.wine.write_settings("[Vol1]\nClearCheck=0\n")
        for what, command in [("a key", ["key", "space"]),
                              ("the left button", ["click", "1"]),
                              ("the right button", ["click", "3"]),
                              ("the middle button", ["click", "2"])]:
            saver = self.start_saver(self.display)
            self.display.run("xdotool", *command)
            self.end_saver(saver, what)

    def case_preview(self):
        signal_file = os.path.join(self.root, "preview-seen")
        host = self.wine.start(self.display, self.host, "preview", self.saver, windows_path(signal_file))
        words = []
        for line in host.stdout:
            sys.stdout.write(line)
            words = line.split()
            if words[:1] != ["ok:"]:
                break
        check(words[:2] == ["preview", "at"], "the host shows its preview window")
        area = tuple(int(w) for w in words[2:6])
        white = 0xFFFFFF
        check(self.display.lit_fraction(area, white) < 0.01, "the preview window starts blank")
        drawn = wait_for(lambda: self.display.lit_fraction(area, white) > 0.05, 15, 0.1)
        self.shot(self.display, "preview")
        check(drawn, "/p draws spheres into the host's preview window")
        open(signal_file, "w").close()
        output, _ = host.communicate(timeout=60)
        sys.stdout.write(output)
        check(host.returncode == 0, "the preview ends with the host's window, with exit code 0")

    def case_dialogs(self):
        self.wine.write_settings(None)
        for switch, what in [("/c", "/c opens the settings dialog from About"),
                             ("/a", "/a opens the password notice from PasDialog")]:
            code, _ = self.wine.run(self.display, self.host, "dialog", self.saver, switch, timeout=60)
            check(code == 0, what)

    def case_failures(self):
        # A preview without a window to draw in cannot create its own.
        for arguments in [["/p", "0"], ["/p", "abc"], ["/p"]]:
            code, _ = self.wine.run(self.display, self.host, "message", self.saver, "CreateWindow failed",
                                    *arguments, timeout=60)
            check(code == 0, "%s: \"CreateWindow failed\", then exit code 0" % " ".join(arguments))

    def case_clear(self):
        self.wine.write_settings("[Vol1]\nSphereSize=30\nClearCheck=1\nClearTime=1\n")
        saver = self.wine.start(self.display, self.saver, "/s", capture=False)
        check(wait_for(lambda: self.display.lit_fraction() > 0.0, 15, 0.1), "/s draws")
        timed = sample_lit_timed(self.display, 2.5)
        samples = [fraction for _, fraction in timed]
        print("lit fractions: " + " ".join("%.3f" % s for s in samples))
        span = dissolve_span(samples, floor=0.01)
        check(span is not None, "with ClearTime 1 the screen goes black within two seconds")
        # At the frame pace the blocks come over about half a second: from
        # the last sample near the top to the first near black takes a while.
        dip, _, start, black = span
        took = timed[black][0] - timed[start][0]
        print("the dissolve took %.2f s" % took)
        check(took > 0.2, "the dissolve is seen: it took %.2f s" % took)
        check(max(samples[dip:]) > samples[dip] + 0.02 or wait_for(
            lambda: self.display.lit_fraction() > 0.1, 2, 0.05),
            "the tube starts again after the clear")
        self.display.run("xdotool", "key", "Escape")
        self.end_saver(saver, "a key")

    def case_pace(self):
        """At the default FrameDelay the saver sleeps between frames; FrameDelay=0 runs flat out."""
        shares = {}
        for name, settings in [("default", "[Vol1]\nClearCheck=0\n"),
                               ("FrameDelay=0", "[Vol1]\nClearCheck=0\nFrameDelay=0\n")]:
            self.wine.write_settings(settings)
            saver = self.start_saver(self.display)
            shares[name] = cpu_share("tessivane.scr", self.wine.prefix, 3.0)
            self.display.run("xdotool", "key", "Escape")
            self.end_saver(saver, "a key")
        check_pace(shares, "FrameDelay=0")

    def case_palette(self):
        self.wine.write_settings("[Vol1]\nClearCheck=0\n")
        self.wine.kill()
        self.wine.wait()
        display = Display(8, self.log)
        try:
            saver = self.wine.start(display, self.saver, "/s", capture=False)
            drawn = wait_for(lambda: display.lit_fraction() > 0.01, 15, 0.1)
            self.shot(display, "palette")
            check(drawn, "on a 256-colour screen /s draws")
            code, _ = self.wine.run(display, self.host, "saver", "8")
            check(code == 0, "the 256-colour screen has a 256-entry palette")
            display.run("xdotool", "key", "space")
            self.end_saver(saver, "a key")
        finally:
            self.wine.kill()
            self.wine.wait()
            display.close()

    def case_conformance(self):
        scratch = os.path.join(self.root, "scratch")
        os.makedirs(scratch)
        code, _ = self.wine.run(self.display, self.conformance, windows_path(scratch) + "\\", timeout=60)
        check(code == 0, "the platform behaves as the program expects")

    def close(self):
        self.wine.kill()
        self.display.close()


def cpu_seconds(name, prefix):
    """{pid: user and system seconds} of the processes of this Wine prefix
    whose command line names `name` (the other architecture's run may have
    one of the same name at the same time)."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                if name.encode() not in f.read():
                    continue
            with open("/proc/%s/environ" % entry, "rb") as f:
                if ("WINEPREFIX=" + prefix).encode() not in f.read().split(b"\0"):
                    continue
            found[entry] = process_cpu_seconds(int(entry))
        except OSError:
            continue
    return found


def cpu_share(name, prefix, seconds):
    """The share of one core those processes used over that many seconds."""
    before, start = cpu_seconds(name, prefix), time.monotonic()
    time.sleep(seconds)
    after = cpu_seconds(name, prefix)
    check(before and set(before) == set(after), "the saver's processes changed while measured")
    return sum(after[pid] - before[pid] for pid in after) / (time.monotonic() - start)


def sample_lit_timed(display, seconds):
    """(seconds from the start, lit fraction) samples for that long."""
    samples = []
    start = time.monotonic()
    while time.monotonic() < start + seconds:
        fraction = display.lit_fraction()
        samples.append((time.monotonic() - start, fraction))
    return samples


CASES = ["saver", "input", "preview", "dialogs", "failures", "clear", "pace", "palette"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--arch", required=True, choices=["i686", "x86_64"])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--shots")
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args()
    cases = args.cases or CASES
    root = tempfile.mkdtemp(prefix="tessivane-wine-")
    log_path = os.path.join(root, "wine.log")
    failed = []
    run = None
    try:
        with open(log_path, "w") as log:
            try:
                run = Run(args, root, log)
                run.wine.boot(run.display)
                for case in cases:
                    print("== " + case, flush=True)
                    try:
                        getattr(run, "case_" + case)()
                    except (Failure, subprocess.TimeoutExpired, subprocess.CalledProcessError) as error:
                        print("case %s failed: %s" % (case, error), flush=True)
                        failed.append(case)
                        run.wine.kill()
            except Exception as error:
                print("setting up failed: %r" % error, flush=True)
                failed = list(cases)
            finally:
                if run:
                    run.close()
        if failed:
            with open(log_path, errors="replace") as f:
                sys.stdout.write(f.read()[-4000:])
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("%d passed, %d failed" % (len(cases) - len(failed), len(failed)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
