#!/usr/bin/env python3
"""The Linux program on a private Xvfb, with real input from xdotool.

Usage: e2e.py --program TESSIVANE --host X11_HOST --shots DIR CASE

Every case starts its own Xvfb (display number chosen by the server through
-displayfd), runs the program in a fresh settings directory, and kills the
server at the end. Screenshots of what was drawn go to DIR for a person to
look at; the checks themselves read the pixels back through X11_HOST.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from xvfb import (Failure, Xvfb, case_arguments, check, check_pace, dissolve_span, process_cpu_seconds,  # noqa: E402
                  run_case, wait_for)

ARGS = None


class Program:
    """The program under test, with its own settings directory and logs."""

    def __init__(self, xvfb, args, env=None, config_dir=None, executable=None):
        self.work = tempfile.mkdtemp(prefix="tessivane-e2e-")
        self.config = config_dir or os.path.join(self.work, "config")
        os.makedirs(self.config, exist_ok=True)
        self.stderr_path = os.path.join(self.work, "stderr")
        run_env = dict(env or xvfb.env)
        run_env.setdefault("TMPDIR", self.work)
        run_env["TESSIVANE_X11_TRACE"] = "1"
        self.stderr = open(self.stderr_path, "wb")
        self.process = subprocess.Popen([executable or ARGS.program, "--config-dir", self.config] + args, env=run_env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.stderr)

    def running(self):
        return self.process.poll() is None

    def wait(self, timeout=5.0):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end within %.0f s" % timeout)

    def error_text(self):
        self.stderr.flush()
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("latin-1")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.stderr.close()
        shutil.rmtree(self.work, ignore_errors=True)


def tool(xvfb, *args, check_ok=True):
    result = subprocess.run(list(args), env=xvfb.env, capture_output=True, text=True, timeout=20)
    if check_ok and result.returncode != 0:
        raise Failure("%s failed: %s" % (" ".join(args), result.stderr.strip()))
    return result


def colours(xvfb, window):
    """(distinct pixel values, pixels that are not black) of a window."""
    out = tool(xvfb, ARGS.host, "colours", str(window)).stdout.split()
    return int(out[1]), int(out[3])


def find_window(xvfb, title, timeout=5.0):
    def found():
        result = tool(xvfb, "xdotool", "search", "--name", "^%s$" % title, check_ok=False)
        ids = result.stdout.split()
        return int(ids[0]) if result.returncode == 0 and ids else None

    window = wait_for(found, timeout)
    check(window is not None, "no window titled %r appeared" % title)
    return window


def wait_until_drawn(xvfb, window, program, at_least=2000, timeout=8.0):
    def drawn():
        check(program.running(), "the program ended early: %s" % program.error_text())
        distinct, lit = colours(xvfb, window)
        return lit >= at_least and distinct >= 8

    check(wait_for(drawn, timeout), "nothing was drawn into window %#x" % window)


class HostWindow:
    """A window of another client, as XScreenSaver's preview window is."""

    def __init__(self, xvfb, width=240, height=180):
        # x11_host puts it at 20, 20 of the root window.
        self.process = subprocess.Popen([ARGS.host, "window", str(width), str(height), "host"], env=xvfb.env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.id = int(self.process.stdout.readline())

    def destroy(self):
        self.process.stdin.write("destroy\n")
        self.process.stdin.flush()
        check(self.process.stdout.readline().strip() == "destroyed", "the host window was not destroyed")

    def close(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.write("quit\n")
                self.process.stdin.flush()
            except BrokenPipeError:
                pass
            self.process.wait(5)


# The cases.

def case_saver_draws_and_input_ends_it(xvfb):
    """/s covers the screen with spheres; each kind of ending input ends it with exit code 0."""
    root = xvfb.root_window()
    for index, action in enumerate([["key", "a"], ["key", "Escape"], ["click", "1"], ["click", "3"],
                                    ["click", "2"]]):
        if index == 0:
            # Return held from the shell that started it.
            tool(xvfb, "xdotool", "keydown", "Return")
        program = Program(xvfb, ["/s"])
        try:
            find_window(xvfb, "screensaver")
            wait_until_drawn(xvfb, root, program)
            if index == 0:
                shot = xvfb.screenshot(ARGS.shots, "saver")
                print("screenshot:", shot)
                # Neither the release of a key pressed before the saver
                # started nor a system key alone ends it.
                tool(xvfb, "xdotool", "keyup", "Return")
                tool(xvfb, "xdotool", "key", "F10")
                time.sleep(0.5)
                check(program.running(), "the release of Return or F10 ended the saver: " + program.error_text())
            tool(xvfb, "xdotool", *action)
            check(program.wait() == 0, "exit code %s after %s" % (program.process.returncode, action))
        finally:
            program.close()


def case_seventh_mouse_move_ends_saver(xvfb):
    program = Program(xvfb, ["/s"])
    try:
        find_window(xvfb, "screensaver")
        wait_until_drawn(xvfb, xvfb.root_window(), program)
        for _ in range(6):
            tool(xvfb, "xdotool", "mousemove_relative", "1", "0")
            time.sleep(0.05)
        time.sleep(1.0)
        check(program.running(), "six mouse moves ended the saver")
        tool(xvfb, "xdotool", "mousemove_relative", "1", "0")
        check(program.wait() == 0, "exit code %s" % program.process.returncode)
    finally:
        program.close()


def case_preview_draws_into_host_and_ends_with_it(xvfb):
    """/p ID and the XScreenSaver ways of naming a window draw into it, and only into it."""
    root = xvfb.root_window()
    for way in ["/p", "-window-id", "--window-id hex", "XSCREENSAVER_WINDOW", "--root under XScreenSaver"]:
        host = HostWindow(xvfb)
        env = None
        if way == "/p":
            args = ["/p", str(host.id)]
        elif way == "-window-id":
            args = ["-window-id", str(host.id)]
        elif way == "--window-id hex":
            args = ["--window-id", hex(host.id)]
        elif way == "XSCREENSAVER_WINDOW":
            args = []
            env = dict(xvfb.env, XSCREENSAVER_WINDOW=str(host.id))
        else:
            # The daemon's command line: the virtual root is its window.
            args = ["--root"]
            env = dict(xvfb.env, XSCREENSAVER_WINDOW=hex(host.id))
        program = Program(xvfb, args, env=env)
        try:
            wait_until_drawn(xvfb, host.id, program, at_least=500)
            out = tool(xvfb, ARGS.host, "outside", str(root), "20", "20", "240", "180").stdout.split()
            check(int(out[3]) == 0, "%s drew %s pixels outside the host window" % (way, out[3]))
            if way == "/p":
                print("screenshot:", xvfb.screenshot(ARGS.shots, "preview"))
            host.destroy()
            check(program.wait() == 0, "%s: exit code %s after the host went" % (way, program.process.returncode))
        finally:
            program.close()
            host.close()


def case_preview_without_window_reports_create_window_failed(xvfb):
    for args in [["/p", "0"], ["/p", "letters"], ["-window-id", "12345"]]:
        program = Program(xvfb, args)
        try:
            box = find_window(xvfb, "Error")
            if args[1] == "0":
                print("screenshot:", xvfb.screenshot(ARGS.shots, "message-box"))
            check(program.running(), "the program ended before the box was closed")
            # The box holds the focus: Return presses its OK button.
            tool(xvfb, "xdotool", "key", "Return")
            check(program.wait() == 0, "exit code %s" % program.process.returncode)
            check("CreateWindow failed" in program.error_text(), "stderr: %r" % program.error_text())
            check(tool(xvfb, ARGS.host, "exists", str(box), check_ok=False).returncode != 0, "the box stayed")
        finally:
            program.close()


def case_root_window_and_terminating_signals(first_xvfb):
    """-root draws into the root window; SIGTERM, SIGINT, SIGHUP, SIGQUIT and SIGALRM end every mode with
    exit code 0."""
    for args, sig in [(["-root"], signal.SIGTERM), (["--root", "-fps"], signal.SIGINT),
                      (["/s"], signal.SIGTERM), (["/s"], signal.SIGINT), (["-root"], signal.SIGHUP),
                      (["/s"], signal.SIGQUIT), (["/s"], signal.SIGALRM)]:
        xvfb = new_xvfb()
        root = xvfb.root_window()
        program = Program(xvfb, args)
        try:
            wait_until_drawn(xvfb, root, program)
            if "-fps" in args:
                time.sleep(0.8)  # the rate is measured every half second
                print("screenshot:", xvfb.screenshot(ARGS.shots, "root-fps"))
            program.process.send_signal(sig)
            check(program.wait() == 0, "%s: exit code %s after signal %d" % (args, program.process.returncode, sig))
        finally:
            program.close()


def case_own_window_closes_with_close_box(xvfb):
    """-window, and no mode at all (as a hack is run by hand), draw in a window of their own."""
    for args in [["-window"], [], ["-fps", "-delay", "10000"]]:
        program = Program(xvfb, args)
        try:
            window = find_window(xvfb, "Tessivane Vol.1")
            wait_until_drawn(xvfb, window, program, at_least=500)
            if args == ["-window"]:
                print("screenshot:", xvfb.screenshot(ARGS.shots, "window"))
            elif "-fps" in args:
                time.sleep(0.8)  # the rate is measured every half second
                print("screenshot:", xvfb.screenshot(ARGS.shots, "window-fps", window))
            check(tool(xvfb, "xdotool", "search", "--name", "^configure$", check_ok=False).returncode != 0,
                  "%s opened the settings dialog" % args)
            tool(xvfb, ARGS.host, "close", str(window))
            check(program.wait() == 0, "%s: exit code %s" % (args, program.process.returncode))
        finally:
            program.close()


def case_lost_display_ends_cleanly(xvfb):
    program = Program(xvfb, ["/s"])
    try:
        wait_until_drawn(xvfb, xvfb.root_window(), program)
        xvfb.stop()
        check(program.wait() == 0, "exit code %s when the X server went away: %s"
              % (program.process.returncode, program.error_text()))
    finally:
        program.close()


def case_hack_options_override_settings_for_one_run(first_xvfb):
    """XScreenSaver's options set this run's settings in memory; the user's TESSIVA.INI stays as it was,
    and a run killed with SIGKILL leaves no file behind."""
    config = tempfile.mkdtemp(prefix="tessivane-e2e-ini-")
    ini = os.path.join(config, "TESSIVA.INI")
    original = b"; mine\r\n[Vol1]\r\nSphereSize=10\r\nClearCheck=0\r\nClearTime=20\r\n"
    with open(ini, "wb") as f:
        f.write(original)
    try:
        lit = {}
        # Five frames a second, so that only the first few spheres are drawn.
        for name, args in [("file", []), ("option", ["-sphere-size", "100"])]:
            xvfb = new_xvfb()
            root = xvfb.root_window()
            program = Program(xvfb, ["-root", "-delay", "200000"] + args, config_dir=config)
            try:
                wait_until_drawn(xvfb, root, program, at_least=50)
                if name == "file":
                    # About fifteen more frames (fewer on a loaded machine):
                    # they can only add to the count this run must stay under.
                    time.sleep(3.0)
                    _, lit[name] = colours(xvfb, root)
                else:
                    # Until the big spheres show, however slowly a loaded
                    # machine draws them: in 10 s, 50 frames, spheres of size
                    # 10 could not light 12,000 pixels even side by side.
                    def big_spheres_lit():
                        _, lit[name] = colours(xvfb, root)
                        return lit[name] > 12000

                    wait_for(big_spheres_lit, 10.0, 0.1)
                # A daemon or a shutdown may end a hack with SIGKILL: the
                # options must have left nothing to clean up.
                ending = signal.SIGTERM if name == "file" else signal.SIGKILL
                program.process.send_signal(ending)
                status = program.wait()
                check(status == (0 if ending == signal.SIGTERM else -signal.SIGKILL),
                      "exit code %s after %s" % (status, ending.name))
                left = sorted(set(os.listdir(program.work)) - {"stderr"})
                check(not left, "%s left %s in TMPDIR" % (ending.name, left))
                check(os.listdir(config) == ["TESSIVA.INI"],
                      "the settings directory holds %s" % sorted(os.listdir(config)))
            finally:
                program.close()
        # A whole sphere of radius 8 has about 200 pixels, one of radius 100
        # about 31,000 (less where the screen's edge cuts it).
        check(lit["file"] < 6000, "sphere size 10 from the file lit %d pixels" % lit["file"])
        check(lit["option"] > 12000, "-sphere-size 100 lit only %d pixels in 10 s" % lit["option"])
        with open(ini, "rb") as f:
            check(f.read() == original, "the user's TESSIVA.INI was changed")
    finally:
        shutil.rmtree(config, ignore_errors=True)


def case_palette_display_saver(first_xvfb):
    """On an 8-bit PseudoColor screen the saver draws in the halftone palette."""
    xvfb = new_xvfb("640x480x8")
    program = Program(xvfb, ["/s"])
    try:
        window = find_window(xvfb, "screensaver")
        wait_until_drawn(xvfb, xvfb.root_window(), program)
        # The window's own colormap holds the palette; the root's does not.
        print("screenshot:", xvfb.screenshot(ARGS.shots, "saver-palette", window))
        tool(xvfb, "xdotool", "key", "space")
        check(program.wait() == 0, "exit code %s" % program.process.returncode)
    finally:
        program.close()


def case_preview_while_saver_runs_ends_at_once(xvfb):
    """A second instance finds the running saver's window by class and title."""
    saver = Program(xvfb, ["/s"])
    host = HostWindow(xvfb)
    try:
        find_window(xvfb, "screensaver")
        wait_until_drawn(xvfb, xvfb.root_window(), saver)
        preview = Program(xvfb, ["/p", str(host.id)])
        try:
            check(preview.wait() == 0, "exit code %s" % preview.process.returncode)
        finally:
            preview.close()
        check(saver.running(), "the saver ended too")
        tool(xvfb, "xdotool", "key", "a")
        check(saver.wait() == 0, "exit code %s" % saver.process.returncode)
        # The host was never drawn into.
        check(colours(xvfb, host.id)[1] == 0, "the preview drew although a saver was running")
    finally:
        saver.close()
        host.close()


def case_installed_hack_takes_its_xml_options(xvfb):
    """cmake --install puts the hack, its XML and its manual page where XScreenSaver looks; every option the XML can pass works."""
    import xml.etree.ElementTree as ET
    prefix = tempfile.mkdtemp(prefix="tessivane-e2e-prefix-")
    try:
        tool(xvfb, "cmake", "--install", ARGS.build_dir, "--prefix", prefix)
        hack = os.path.join(prefix, "libexec", "xscreensaver", "tessivane")
        config = os.path.join(prefix, "share", "xscreensaver", "config", "tessivane.xml")
        check(os.access(hack, os.X_OK), "no hack at %s" % hack)
        check(os.path.isfile(config), "no XML at %s" % config)
        page = os.path.join(prefix, "share", "man", "man6", "tessivane.6")
        check(os.path.isfile(page), "no manual page at %s" % page)
        screensaver = ET.parse(config).getroot()
        check(screensaver.tag == "screensaver" and screensaver.get("name") == "tessivane", "not a hack description")
        # The command line XScreenSaver would build with every setting away
        # from its default.
        args = []
        ranges = {}
        for element in screensaver:
            if element.tag == "command":
                args += element.get("arg").split()
            elif element.tag == "number":
                low, high = int(element.get("low")), int(element.get("high"))
                ranges[element.get("id")] = (low, high)
                value = high if element.get("convert") != "invert" else low + 1
                args += element.get("arg").replace("%", str(value)).split()
            elif element.tag == "boolean":
                args += (element.get("arg-set") or element.get("arg-unset")).split()
        check(ranges.get("spheresize") == (10, 100), "sphere size range %s" % (ranges.get("spheresize"),))
        check(ranges.get("cleartime") == (1, 120), "interval range %s" % (ranges.get("cleartime"),))
        for option in ["-sphere-size", "-clear-time", "-no-clear"]:
            check(option in args, "the XML passes no %s" % option)
        program = Program(xvfb, args + ["-root"], executable=hack)
        try:
            wait_until_drawn(xvfb, xvfb.root_window(), program)
            program.process.send_signal(signal.SIGTERM)
            check(program.wait() == 0, "exit code %s with %s" % (program.process.returncode, args))
        finally:
            program.close()
    finally:
        shutil.rmtree(prefix, ignore_errors=True)


def case_paced_saver_sleeps_between_frames(first_xvfb):
    """At the default FrameDelay a full-HD saver uses a small share of a core and fills the screen slowly."""
    xvfb = new_xvfb("1920x1080x24")
    root = xvfb.root_window()
    shares = {}
    for name, args in [("default", ["/s"]), ("-delay 0", ["-delay", "0", "/s"])]:
        program = Program(xvfb, args)
        try:
            find_window(xvfb, "screensaver")
            wait_until_drawn(xvfb, root, program)
            before, start = process_cpu_seconds(program.process.pid), time.monotonic()
            time.sleep(5.0)
            shares[name] = (process_cpu_seconds(program.process.pid) - before) / (time.monotonic() - start)
            if name == "default":
                print("screenshot:", xvfb.screenshot(ARGS.shots, "paced-5s"))
                lit = colours(xvfb, root)[1]
                print("lit after about 5 s: %.0f %% of the screen" % (100.0 * lit / (1920 * 1080)))
                check(lit < 0.9 * 1920 * 1080, "the screen is full after 5 s")
            tool(xvfb, "xdotool", "key", "space")
            check(program.wait() == 0, "exit code %s" % program.process.returncode)
        finally:
            program.close()
    check_pace(shares, "-delay 0")


def case_dissolve_is_seen(xvfb):
    """At the frame pace the clear's black blocks come over about half a second."""
    config = tempfile.mkdtemp(prefix="tessivane-e2e-ini-")
    with open(os.path.join(config, "TESSIVA.INI"), "w") as f:
        f.write("[Vol1]\nClearCheck=1\nClearTime=1\n")
    root = xvfb.root_window()
    program = Program(xvfb, ["/s"], config_dir=config)
    try:
        wait_until_drawn(xvfb, root, program, at_least=50)
        # One process samples the screen as fast as it can read it, so that
        # a loaded machine still sees the dissolve in many samples.
        watch = subprocess.Popen([ARGS.host, "watch", str(root), "2.5"], env=xvfb.env, stdout=subprocess.PIPE,
                                 text=True)
        samples = []
        shot = None
        for line in watch.stdout:
            t, n = line.split()
            samples.append((float(t), int(n)))
            most = max(n for _, n in samples)
            if shot is None and 0.2 * most < samples[-1][1] < 0.6 * most:
                shot = xvfb.screenshot(ARGS.shots, "dissolve")  # half way
                print("screenshot:", shot)
        check(watch.wait() == 0 and samples, "the screen could not be sampled")
        lit = [n for _, n in samples]
        span = dissolve_span(lit)
        check(span is not None, "no clear within 2.5 s: %s" % lit[::max(1, len(lit) // 40)])
        _, top, first, black = span
        took = samples[black][0] - samples[first][0]
        between = [n for n in lit[first:black] if 0.1 * top < n < 0.9 * top]
        print("the dissolve took %.2f s, %d samples in between" % (took, len(between)))
        seen = lit[first:black + 1]
        check(took > 0.2 and len(between) >= 3, "the dissolve was not seen: %s" % seen[::max(1, len(seen) // 40)])
        tool(xvfb, "xdotool", "key", "space")
        check(program.wait() == 0, "exit code %s" % program.process.returncode)
    finally:
        program.close()
        shutil.rmtree(config, ignore_errors=True)


SERVERS = []


def new_xvfb(screen="640x480x24"):
    """A further private server; all are stopped when the case ends."""
    xvfb = Xvfb(screen)
    SERVERS.append(xvfb)
    return xvfb


CASES = {name[len("case_"):]: function for name, function in globals().items() if name.startswith("case_")}


def stop_servers(_):
    for xvfb in SERVERS:
        xvfb.stop()


def main():
    global ARGS
    parser = case_arguments(CASES)
    parser.add_argument("--build-dir", default="")
    ARGS = parser.parse_args()
    return run_case(CASES, ARGS.case, new_xvfb, stop_servers)


if __name__ == "__main__":
    sys.exit(main())
