#!/usr/bin/env python3
"""The program as a hack of the real XScreenSaver, on a private Xvfb.

Usage: xscreensaver.py --program TESSIVANE --host X11_HOST --script ADD_SCRIPT --shots DIR CASE

The daemon refuses to run hacks as root, so when run as root (as CI runs)
each case makes an ordinary user of its own with useradd and runs the
daemon, its command program and its settings program as that user; where
that user cannot be made the case fails with the reason. As any other user
it runs them as itself. The hack is copied into
a directory of that user's, put first on the daemon's PATH, and named in a
~/.xscreensaver of that user's.
"""
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from xvfb import Failure, Xvfb, case_arguments, check, run_case, wait_for  # noqa: E402

ARGS = None

# Quick and quiet: no fade, no splash, no lock, no blanking of its own.
SETTINGS = ("mode: one\nselected: %d\ntimeout: 0:30:00\ncycle: 0:30:00\nfade: False\nunfade: False\n"
            "lock: False\nsplash: False\ndpmsEnabled: False\n")


class User:
    """The account the daemon runs as, with a home of its own."""

    def __init__(self):
        self.made = None
        if os.geteuid() == 0:
            name = "tsv-xss-%d" % os.getpid()
            useradd = shutil.which("useradd") or "/usr/sbin/useradd"
            try:
                result = subprocess.run([useradd, "--system", "--user-group", "--no-create-home",
                                         "--home-dir", "/nonexistent", "--shell", "/usr/sbin/nologin", name],
                                        capture_output=True, text=True)
                error = result.stderr.strip() if result.returncode != 0 else None
            except OSError as failure:
                error = str(failure)
            if error is not None:
                raise Failure("XScreenSaver refuses to run hacks as root, and no ordinary user could be made "
                           "to run it (useradd: %s)" % error)
            self.made = name
            entry = pwd.getpwnam(name)
        else:
            entry = pwd.getpwuid(os.geteuid())
        self.name, self.uid, self.gid = entry.pw_name, entry.pw_uid, entry.pw_gid
        # Under /tmp, which every user may reach.
        self.home = tempfile.mkdtemp(prefix="tessivane-xss-", dir="/tmp")
        self.bin = os.path.join(self.home, "bin")
        os.makedirs(self.bin)
        shutil.copy(ARGS.program, os.path.join(self.bin, "tessivane"))
        self.script = os.path.join(self.bin, "add-to-xscreensaver")
        shutil.copy(ARGS.script, self.script)
        for path in [self.home, self.bin, os.path.join(self.bin, "tessivane"), self.script]:
            os.chown(path, self.uid, self.gid)
        os.chmod(self.home, 0o755)

    def env(self, xvfb):
        return {"HOME": self.home, "USER": self.name, "LOGNAME": self.name, "DISPLAY": xvfb.name,
                "PATH": self.bin + ":/usr/bin:/bin", "LANG": "C.UTF-8"}

    def start(self, xvfb, args, log):
        return subprocess.Popen(args, env=self.env(xvfb), user=self.uid, group=self.gid, extra_groups=[],
                                cwd=self.home, stdin=subprocess.DEVNULL, stdout=log, stderr=log)

    def run(self, xvfb, *args):
        return subprocess.run(list(args), env=self.env(xvfb), user=self.uid, group=self.gid, extra_groups=[],
                              cwd=self.home, capture_output=True, text=True, timeout=30)

    def write(self, name, text, mode="w"):
        path = os.path.join(self.home, name)
        with open(path, mode) as f:
            f.write(text)
        os.chown(path, self.uid, self.gid)
        return path

    def close(self):
        shutil.rmtree(self.home, ignore_errors=True)
        if self.made:
            subprocess.run([shutil.which("userdel") or "/usr/sbin/userdel", self.made], capture_output=True)


def hacks(xvfb):
    """Our hack's processes on this display: {pid: XSCREENSAVER_WINDOW or None}."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
            with open("/proc/%s/environ" % entry, "rb") as f:
                environment = dict(item.split(b"=", 1) for item in f.read().split(b"\0") if b"=" in item)
        except OSError:
            continue
        name, state = stat[stat.index("(") + 1:stat.rindex(")")], stat[stat.rindex(")") + 2]
        # The daemon names the screen too (":5.0").
        display = environment.get(b"DISPLAY", b"").split(b".")[0]
        if name != "tessivane" or state == "Z" or display != xvfb.name.encode():
            continue
        window = environment.get(b"XSCREENSAVER_WINDOW")
        found[int(entry)] = int(window, 0) if window else None
    return found


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return False
    return stat[stat.rindex(")") + 2] != "Z"


def lit(xvfb, window):
    """(distinct pixel values, pixels that are not black) of a window."""
    out = subprocess.run([ARGS.host, "colours", str(window)], env=xvfb.env, capture_output=True, text=True,
                         timeout=20).stdout.split()
    return (int(out[1]), int(out[3])) if len(out) >= 4 else (0, 0)


class Session:
    """A private Xvfb, the user, and the daemon once started."""

    def __init__(self, screen):
        for program in ["xscreensaver", "xscreensaver-command", "xscreensaver-settings"]:
            check(shutil.which(program), "%s is not installed (scripts/packages.txt lists xscreensaver)" % program)
        self.user = User()
        # The daemon's user may not be the server's.
        self.xvfb = Xvfb(screen, extra=("-ac",))
        self.log_path = os.path.join(self.user.home, "log")
        self.log = open(self.log_path, "w")
        self.daemon = None

    def list_with_hack(self):
        """~/.xscreensaver as the README's command makes it for a new user;
        answers the index of our entry in its programs."""
        path = os.path.join(self.user.home, ".xscreensaver")
        result = self.user.run(self.xvfb, "sh", self.user.script)
        check(result.returncode == 0, "the add script failed: %s" % result.stderr)
        with open(path) as f:
            lines = f.read().splitlines()
        start = next(i for i, line in enumerate(lines) if line.startswith("programs:"))
        end = next(i for i in range(start, len(lines)) if not lines[i].endswith("\\"))
        entries = lines[start + 1:end + 1]
        check(len(entries) > 20, "the system's hacks were not kept: %d entries" % len(entries))
        check("tessivane --root" in entries[-1], "the last entry is %r" % entries[-1])
        return len(entries) - 1

    def start_daemon(self):
        self.daemon = self.user.start(self.xvfb, ["xscreensaver", "-no-splash", "-verbose"], self.log)
        # It answers commands once it has taken the screen's properties.
        ready = wait_for(lambda: self.user.run(self.xvfb, "xscreensaver-command", "-version").returncode == 0, 15,
                         0.2)
        check(ready, "the daemon did not start: %s" % self.log_text())

    def command(self, what):
        result = self.user.run(self.xvfb, "xscreensaver-command", what)
        check(result.returncode == 0, "xscreensaver-command %s: %s %s" % (what, result.stdout, result.stderr))

    def log_text(self):
        self.log.flush()
        with open(self.log_path, errors="replace") as f:
            return f.read()[-3000:]

    def close(self):
        if self.daemon and self.daemon.poll() is None:
            self.daemon.terminate()
            try:
                self.daemon.wait(10)
            except subprocess.TimeoutExpired:
                self.daemon.kill()
        self.xvfb.stop()
        self.log.close()
        self.user.close()


# The cases.

def case_daemon_runs_the_hack_on_its_window(session):
    """programs: tessivane --root; -activate draws spheres on the daemon's window; -deactivate ends the hack."""
    session.user.write(".xscreensaver", SETTINGS % 0 + "programs: tessivane --root \\n\n")
    session.start_daemon()
    root = session.xvfb.root_window()
    check(lit(session.xvfb, root)[1] == 0, "the screen is not black before the saver")
    for round_ in range(2):
        session.command("-activate")
        found = wait_for(lambda: hacks(session.xvfb), 5)
        check(found, "the daemon started no tessivane: %s" % session.log_text())
        (pid, window), = found.items()
        check(window is not None, "the hack has no XSCREENSAVER_WINDOW")
        drawn = wait_for(lambda: lit(session.xvfb, root)[1] > 5000 and lit(session.xvfb, window)[0] >= 8, 5)
        check(drawn, "no spheres on the daemon's window 0x%x within 5 s: %s" % (window, session.log_text()))
        if round_ == 0:
            print("screenshot:", session.xvfb.screenshot(ARGS.shots, "xscreensaver-daemon"))
        session.command("-deactivate")
        # The daemon ends the hack with SIGTERM; the margin is for a loaded
        # machine and for a sanitizer build's checks at exit.
        started = time.monotonic()
        check(wait_for(lambda: not alive(pid), 5.0, 0.02),
              "the hack was still running 5 s after -deactivate: %s" % session.log_text())
        print("the hack ended %.2f s after -deactivate" % (time.monotonic() - started))
        check(wait_for(lambda: not hacks(session.xvfb), 1.0), "a hack was left: %s" % hacks(session.xvfb))


def case_settings_preview_draws_into_its_window(session):
    """With the README's command, xscreensaver-settings offers the hack and its preview draws."""
    index = session.list_with_hack()
    session.user.write(".xscreensaver", SETTINGS % index, mode="a")
    session.start_daemon()
    settings = session.user.start(session.xvfb, ["xscreensaver-settings"], session.log)
    try:
        found = wait_for(lambda: {p: w for p, w in hacks(session.xvfb).items() if w}, 15, 0.2)
        check(found, "xscreensaver-settings ran no preview of tessivane: %s" % session.log_text())
        (pid, window), = found.items()
        drawn = wait_for(lambda: lit(session.xvfb, window)[1] > 500 and lit(session.xvfb, window)[0] >= 8, 8)
        check(drawn, "the preview window 0x%x stayed empty" % window)
        print("screenshot:", session.xvfb.screenshot(ARGS.shots, "xscreensaver-settings"))
        settings.terminate()
        settings.wait(10)
        check(wait_for(lambda: not alive(pid), 5), "the preview outlived the settings program")
    finally:
        if settings.poll() is None:
            settings.kill()
            settings.wait()


def case_add_script_keeps_a_users_list(session):
    """The README's command appends to a list the user has, once, and keeps the rest of the file."""
    original = ("# mine\nmode: random\nprograms:\t\\\n  qix --root \\n\\\n- GL: gears --root \\n\n"
                "\nselected: 1\n")
    path = session.user.write(".xscreensaver", original)
    for _ in range(2):
        result = session.user.run(session.xvfb, "sh", session.user.script)
        check(result.returncode == 0, "the add script failed: %s" % result.stderr)
    with open(path) as f:
        text = f.read()
    expected = original.replace("- GL: gears --root \\n\n", "- GL: gears --root \\n\\\n"
                                "\t\t\t\ttessivane --root\t\t\t\t    \\n\n")
    check(text == expected, "the file became %r" % text)


CASES = {name[len("case_"):]: function for name, function in globals().items() if name.startswith("case_")}


def main():
    global ARGS
    parser = case_arguments(CASES)
    parser.add_argument("--script", required=True)
    ARGS = parser.parse_args()
    # The settings program's window, preview and all, fits on this screen.
    return run_case(CASES, ARGS.case, lambda: Session("1280x1024x24"),
                    lambda session: session and session.close())


if __name__ == "__main__":
    sys.exit(main())
