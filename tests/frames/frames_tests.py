#!/usr/bin/env python3
"""The same frames everywhere: tessivane_frames on a table of cases, its
PPM files compared byte for byte between builds and processors.

    frames_tests.py linux --frames BIN --saver TESSIVANE --work DIR
        the Linux tool: its files are well formed and drawn, each is the
        picture the saver itself leaves on the headless display after the
        same frames from the same seed, and bad arguments are refused
    frames_tests.py qemu --frames BIN --cpu MODEL --work DIR
        the same Linux tool under qemu-x86_64 -cpu MODEL against its native
        run
    frames_tests.py other --frames BIN --other BIN2 --what NAME --work DIR
        another Linux build of the tool (another compiler's) against it
    frames_tests.py wine --frames BIN --exe EXE --arch i686|x86_64 --work DIR
        the Windows build on Wine, in an Xvfb of its own at 24 bits, against
        the Linux tool

Where two runs differ, the first frame after which they differ is found
by running both with fewer frames, and printed with the first pixel that
differs."""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

# (width, height, SphereSize, seed, frames): the default sphere, the
# smallest and the largest, a screen small enough that the walk wraps
# round every edge many times, a sprite larger than the window (clipped on
# both sides at once), and a full-size screen.
CASES = [
    (320, 240, 30, 4242, 200),
    (320, 240, 10, 1, 200),
    (320, 240, 100, 777, 60),
    (160, 120, 30, 86399999, 200),
    (150, 100, 100, 123456, 100),
    (640, 480, 58, 20000000, 150),
]
WRAPS = (160, 120, 30, 86399999, 200)

BAD_ARGUMENTS = [
    [],
    ["320", "240", "30", "1", "10"],
    ["320", "240", "30", "1", "10", "a.ppm", "extra"],
    ["0", "240", "30", "1", "10", "a.ppm"],
    ["320", "16385", "30", "1", "10", "a.ppm"],
    ["320", "240", "9", "1", "10", "a.ppm"],
    ["320", "240", "101", "1", "10", "a.ppm"],
    ["320", "240", "30", "86400000", "10", "a.ppm"],
    ["320", "240", "30", "1", "-1", "a.ppm"],
    ["320", "240", "30x", "1", "10", "a.ppm"],
    ["320", "240", "30", "1", "10", ""],
]
USAGE = "usage: tessivane_frames W H SPHERESIZE SEED FRAMES OUT.ppm"


class Failure(Exception):
    pass


failures = []


def check(condition, what):
    print(("ok: " if condition else "FAILED: ") + what, flush=True)
    if not condition:
        failures.append(what)


def name(case):
    return "%dx%d-size%d-seed%d-frames%d" % case


def read_ppm(path):
    """(width, height, RGB bytes) of a binary PPM with maxval 255."""
    with open(path, "rb") as f:
        data = f.read()
    fields = data.split(b"\n", 3)
    if len(fields) != 4 or fields[0] != b"P6" or fields[2] != b"255":
        raise Failure("%s: not a P6 file with maxval 255" % path)
    width, height = (int(v) for v in fields[1].split())
    if len(fields[3]) != width * height * 3:
        raise Failure("%s: %d bytes of pixels, not %d" % (path, len(fields[3]), width * height * 3))
    return width, height, fields[3]


def read_png_rgb(path):
    """The RGB bytes of an 8-bit RGB, non-interlaced PNG, as the headless
    snapshot writes it."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("%s is not a PNG file" % path)
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, bits, colour, _, _, interlace = header
    if bits != 8 or colour != 2 or interlace != 0:
        raise Failure("%s: not 8-bit RGB without interlace" % path)
    raw = zlib.decompress(idat)
    stride = width * 3
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 3] if i >= 3 else 0
            up = previous[i]
            corner = previous[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, b"".join(rows)


def first_difference(a, b, width):
    """The first pixel (x, y) at which two RGB images differ, and how many do."""
    first, count = None, 0
    for i in range(0, min(len(a), len(b)), 3):
        if a[i:i + 3] != b[i:i + 3]:
            count += 1
            if first is None:
                first = ((i // 3) % width, (i // 3) // width)
    return first, count


def lit_fraction(pixels):
    total = len(pixels) // 3
    black = sum(1 for i in range(0, len(pixels), 3) if pixels[i:i + 3] == b"\0\0\0")
    return (total - black) / total


def lit_on_every_edge(width, height, pixels):
    def lit(x, y):
        return pixels[3 * (y * width + x):3 * (y * width + x) + 3] != b"\0\0\0"
    return (any(lit(x, 0) for x in range(width)) and any(lit(x, height - 1) for x in range(width)) and
            any(lit(0, y) for y in range(height)) and any(lit(width - 1, y) for y in range(height)))


def run_tool(command, case, frames, out, timeout=120):
    width, height, size, seed, _ = case
    result = subprocess.run(command + [str(width), str(height), str(size), str(seed), str(frames), out],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=timeout)
    if result.returncode != 0:
        raise Failure("%s: exit code %d, %s" % (" ".join(command), result.returncode, result.stderr.strip()))


def compare(case, reference, candidate, work, what):
    """Runs both on a case and requires the same bytes; where they differ,
    finds the first frame after which they do. reference and candidate
    are procedures (case, frames, path)."""
    ref_path = os.path.join(work, name(case) + ".reference.ppm")
    got_path = os.path.join(work, name(case) + "." + what + ".ppm")
    reference(case, case[4], ref_path)
    candidate(case, case[4], got_path)
    with open(ref_path, "rb") as f:
        expected = f.read()
    with open(got_path, "rb") as f:
        got = f.read()
    if expected == got:
        check(True, "%s: %s gives the same %d bytes" % (name(case), what, len(got)))
        return
    width = case[0]
    pixel, count = first_difference(expected[-width * case[1] * 3:], got[-width * case[1] * 3:], width)
    # Spheres are stamped, never erased: once a frame differs, the picture
    # after every later frame is taken to differ too.
    low, high = 0, case[4]
    while high - low > 1:
        middle = (low + high) // 2
        probe_ref = os.path.join(work, "probe.reference.ppm")
        probe_got = os.path.join(work, "probe." + what + ".ppm")
        reference(case, middle, probe_ref)
        candidate(case, middle, probe_got)
        with open(probe_ref, "rb") as f, open(probe_got, "rb") as g:
            same = f.read() == g.read()
        if same:
            low = middle
        else:
            high = middle
    check(False, "%s: %s differs from the reference in %d pixels (the first at %s), from frame %d on "
          "(the same after %d frames)" % (name(case), what, count, pixel, high, low))


def native(binary):
    return lambda case, frames, out: run_tool([binary], case, frames, out)


def linux_tests(args):
    for case in CASES:
        path = os.path.join(args.work, name(case) + ".ppm")
        run_tool([args.frames], case, case[4], path)
        width, height, pixels = read_ppm(path)
        check((width, height) == case[:2], "%s: a %d x %d picture" % (name(case), width, height))
        check(lit_fraction(pixels) > 0.1, "%s: spheres drawn over %.0f %% of it" %
              (name(case), 100 * lit_fraction(pixels)))
        if case == WRAPS:
            check(lit_on_every_edge(width, height, pixels), "%s: spheres cut by every edge" % name(case))

        # The saver itself, with the same settings, seed and frames.
        config = os.path.join(args.work, "config-" + name(case))
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "TESSIVA.INI"), "w", newline="\r\n") as f:
            f.write("[Vol1]\nSphereSize=%d\nClearCheck=0\nClearTime=20\n" % case[2])
        snapshot = os.path.join(args.work, name(case) + ".png")
        result = subprocess.run([args.saver, "--config-dir", config, "--headless", "%dx%d" % case[:2],
                                 "--seed", str(case[3]), "--frames", str(case[4]), "--snapshot", snapshot, "/s"],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)
        check(result.returncode == 0, "%s: the saver runs (exit code %d)" % (name(case), result.returncode))
        if result.returncode == 0:
            _, _, saver = read_png_rgb(snapshot)
            pixel, count = first_difference(saver, pixels, width)
            check(saver == pixels, "%s: the saver's own screen after those frames is the same picture%s" %
                  (name(case), "" if saver == pixels else " (%d pixels differ, the first at %s)" % (count, pixel)))

    # No frames: a black window; one frame: one whole sphere, where the
    # walk starts, on the screen.
    base = CASES[0]
    for frames in (0, 1):
        path = os.path.join(args.work, "frames%d.ppm" % frames)
        run_tool([args.frames], base, frames, path)
        _, _, pixels = read_ppm(path)
        if frames == 0:
            check(lit_fraction(pixels) == 0, "no frames: a black window")
        else:
            check(0 < lit_fraction(pixels) < 0.05, "one frame: one sphere (%.1f %% of the window)" %
                  (100 * lit_fraction(pixels)))

    for bad in BAD_ARGUMENTS:
        result = subprocess.run([args.frames] + bad, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                cwd=args.work, timeout=30)
        check(result.returncode == 2 and result.stderr.strip() == USAGE,
              "%r: the usage line and exit code 2 (got %d, %r)" % (bad, result.returncode, result.stderr))
    check(not os.path.exists(os.path.join(args.work, "a.ppm")), "refused arguments write no file")
    missing = os.path.join(args.work, "no-such-directory", "a.ppm")
    result = subprocess.run([args.frames, "64", "48", "30", "1", "5", missing], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, timeout=30)
    check(result.returncode == 1 and "cannot write" in result.stderr,
          "an output file that cannot be made: exit code 1 and a message (got %d, %r)"
          % (result.returncode, result.stderr))


def qemu_tests(args):
    emulated = lambda case, frames, out: run_tool(["qemu-x86_64", "-cpu", args.cpu, args.frames], case, frames, out)
    for case in CASES:
        compare(case, native(args.frames), emulated, args.work, "qemu-" + args.cpu)


def other_tests(args):
    for case in CASES:
        compare(case, native(args.frames), native(os.path.abspath(args.other)), args.work, args.what)


def wine_tests(args):
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "wine"))
    import wine_tests as wine_support

    log_path = os.path.join(args.work, "wine.log")
    with open(log_path, "w") as log:
        display = wine_support.Display(24, log)
        root = tempfile.mkdtemp(prefix="tessivane-frames-")
        wine = wine_support.Wine(args.arch, root, log)
        try:
            wine.boot(display)

            def windows(case, frames, out):
                width, height, size, seed, _ = case
                code, _ = wine.run(display, args.exe, str(width), str(height), str(size), str(seed), str(frames),
                                   wine_support.windows_path(out), timeout=120)
                if code != 0:
                    raise Failure("%s: exit code %d under Wine" % (args.exe, code))

            for case in CASES:
                compare(case, native(args.frames), windows, args.work, "wine-" + args.arch)
            code, _ = wine.run(display, args.exe, "320", "240", timeout=60)
            check(code == 2, "too few arguments: exit code 2 under Wine (got %d)" % code)
        finally:
            wine.kill()
            display.close()
            shutil.rmtree(root, ignore_errors=True)
    if failures:
        with open(log_path, errors="replace") as f:
            sys.stdout.write(f.read()[-3000:])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["linux", "qemu", "other", "wine"])
    parser.add_argument("--frames", required=True, help="the Linux tessivane_frames")
    parser.add_argument("--saver", help="linux: the Linux tessivane")
    parser.add_argument("--cpu", help="qemu: the processor model")
    parser.add_argument("--other", help="other: the other build's tessivane_frames")
    parser.add_argument("--what", default="other", help="other: what that build is")
    parser.add_argument("--exe", help="wine: tessivane_frames.exe")
    parser.add_argument("--arch", choices=["i686", "x86_64"], help="wine: its architecture")
    parser.add_argument("--work", required=True, help="a directory for the files (emptied first)")
    args = parser.parse_args()
    args.frames = os.path.abspath(args.frames)
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    try:
        {"linux": linux_tests, "qemu": qemu_tests, "other": other_tests, "wine": wine_tests}[args.mode](args)
    except (Failure, subprocess.TimeoutExpired, OSError) as error:
        check(False, str(error))
    print("%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
