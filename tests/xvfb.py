"""A private X server for one end-to-end case, the failure the cases raise,
the wait they all poll with, the pace both builds of the saver are held
to and the measures it and the dissolve are taken with, and the arguments
and verdict of a script that runs one case.

Each case starts its own Xvfb, which picks a free display number itself
(-displayfd), so cases can run in parallel; stop() ends it.
"""
import argparse
import os
import subprocess
import tempfile
import time


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_pace(shares, flat_out):
    """Checks the shares of a core the saver used at the default pace
    (shares["default"]) and running flat out (shares[flat_out], flat_out
    naming how): paced it sleeps between frames, flat out it uses several
    times as much."""
    paced, flat = shares["default"], shares[flat_out]
    print("CPU of the saver: %.1f %% of a core at the default pace, %.1f %% with %s"
          % (100 * paced, 100 * flat, flat_out))
    check(paced < 0.25, "the paced saver used %.0f %% of a core" % (100 * paced))
    check(flat > max(0.2, 3 * paced), "%s used only %.0f %% of a core" % (flat_out, 100 * flat))


def process_cpu_seconds(pid):
    """The user and system seconds a process has used, from /proc."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def dissolve_span(lit, floor=0.0):
    """Where a clear shows in samples of the lit area, which only grows
    between clears: (dip, top, first, black), dip the first sample below
    40 % of the most before it (top), first the last sample before the dip
    at 90 % of top or more, where the dissolve begins, and black the first
    from the dip on at 10 % of top or less (the dip if none is). None
    without a clear. A most of floor or less is no lit screen yet."""
    dip = next((i for i in range(1, len(lit)) if max(lit[:i]) > floor and lit[i] < 0.4 * max(lit[:i])), None)
    if dip is None:
        return None
    top = max(lit[:dip])
    first = max(i for i in range(dip) if lit[i] >= 0.9 * top)
    black = next((i for i in range(dip, len(lit)) if lit[i] <= 0.1 * top), dip)
    return dip, top, first, black


def wait_for(condition, timeout, step=0.05):
    """Calls condition every step seconds until it returns something true, for
    at most timeout seconds, and returns what it returned last."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return condition()


def case_arguments(cases):
    """A parser of the arguments every one-case script takes: the program,
    the test host, where screenshots go, and the name of the case; a script
    adds its own before parsing."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--shots", default=tempfile.gettempdir())
    parser.add_argument("case", choices=sorted(cases))
    return parser


def run_case(cases, name, set_up, tear_down, errors=(Failure,)):
    """Runs case `name` on what set_up() returns, then tear_down(it) (None if
    set_up failed), prints the verdict and returns the script's exit code: 0
    when the case passed, 1 when it raised one of errors."""
    made = None
    try:
        made = set_up()
        cases[name](made)
    except errors as error:
        print("FAIL:", error)
        return 1
    finally:
        tear_down(made)
    print("ok:", name)
    return 0


class Xvfb:
    def __init__(self, screen="640x480x24", extra=()):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-br", "-nolisten", "tcp", "-noreset"]
            + list(extra),
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        check(number.strip(), "Xvfb did not start")
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("XSCREENSAVER_WINDOW", None)

    def run(self, *args, **kwargs):
        """Runs a command on this display and returns what it printed."""
        return subprocess.run(list(args), env=self.env, check=True, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=20, **kwargs).stdout.decode()

    def root_window(self):
        """The id of the screen's root window."""
        for line in self.run("xwininfo", "-root").splitlines():
            if "Window id:" in line:
                return int(line.split()[3], 16)
        raise Failure("no root window id")

    def screenshot(self, directory, name, window="root"):
        """Saves a window, the whole screen unless told, as NAME.png in the
        directory, and returns its path."""
        os.makedirs(directory, exist_ok=True)
        path = os.path.join(directory, name + ".png")
        self.run("import", "-window", str(window), path)
        return path

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
