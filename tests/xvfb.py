"""A private X server for one end-to-end case, the failure the cases raise,
and the wait they all poll with.

Each case starts its own Xvfb, which picks a free display number itself
(-displayfd), so cases can run in parallel; stop() ends it.
"""
import os
import subprocess
import time


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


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

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
