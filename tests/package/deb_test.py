#!/usr/bin/env python3
"""The Debian package as a user gets it: scripts/package builds it (lintian
finding no error), dpkg installs it into a scratch root with a database of
its own, the installed /usr/bin/tessivane answers --version and draws the
same snapshot as the program of this build, man finds its page, the desktop
entry opens the settings dialog on a private Xvfb, the README's command
puts the hack into XScreenSaver's list and the real daemon runs it from
there, and dpkg's purge leaves the root empty.

Usage: deb_test.py SOURCE_DIR TESSIVANE WORK_DIR
"""
import configparser
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from xvfb import Xvfb, wait_for  # noqa: E402

SOURCE, PROGRAM, WORK = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
failures = []


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)


def run(args, timeout=600, **kwargs):
    result = subprocess.run(args, capture_output=True, text=True, timeout=timeout, **kwargs)
    if result.returncode != 0:
        raise Failure("%s: exit code %d\n%s%s" % (" ".join(args), result.returncode, result.stdout, result.stderr))
    return result


def installed(name, relation=None, version=None):
    """Whether this machine has the package, in a version that satisfies the relation."""
    result = subprocess.run(["dpkg-query", "-W", "-f", "${Status} ${Version}", name], capture_output=True, text=True)
    if result.returncode != 0 or not result.stdout.startswith("install ok installed"):
        return False
    if relation is None:
        return True
    have = result.stdout.split()[-1]
    operators = {">=": "ge", "<=": "le", ">>": "gt", "<<": "lt", "=": "eq"}
    return subprocess.run(["dpkg", "--compare-versions", have, operators[relation], version]).returncode == 0


def dpkg(root, admin, *args):
    # A database of our own: nothing of the machine's packages is known to
    # it, so the dependencies are checked against the machine apart.
    return run(["dpkg", "--instdir=" + root, "--admindir=" + admin, "--force-depends", "--force-not-root",
                "--log=/dev/null"] + list(args))


def snapshot(program, name):
    path = os.path.join(WORK, name + ".png")
    run([program, "--config-dir", os.path.join(WORK, "config-" + name), "--headless", "320x240", "--seed", "1",
         "--frames", "50", "--snapshot", path, "/s"], timeout=60)
    with open(path, "rb") as f:
        return f.read()


def check_contents(deb):
    listing = run(["dpkg-deb", "--contents", deb]).stdout
    paths = {line.split()[5].lstrip(".") for line in listing.splitlines()}
    for path in ["/usr/libexec/xscreensaver/tessivane", "/usr/share/xscreensaver/config/tessivane.xml",
                 "/usr/share/man/man6/tessivane.6.gz", "/usr/bin/tessivane", "/usr/share/applications/tessivane.desktop",
                 "/usr/share/doc/tessivane/copyright", "/usr/share/doc/tessivane/changelog.Debian.gz"]:
        check(path in paths, "the package does not ship " + path)
    check(re.search(r"^l\S+ .* \./usr/bin/tessivane -> \.\./libexec/xscreensaver/tessivane$", listing, re.M),
          "/usr/bin/tessivane is not a relative link to the hack")

    # The libraries it links, found by dpkg-shlibdeps, and a Japanese font;
    # each group must be met on this machine, where the program runs next.
    depends = run(["dpkg-deb", "--field", deb, "Depends"]).stdout.strip()
    for library in ["libc6", "libstdc++6", "libx11-6", "libgtk-3-0", "libpng16-16"]:
        check(re.search(r"(^|, )%s \(" % re.escape(library), depends), "Depends names no %s: %s" % (library, depends))
    check("fonts-ipafont-gothic | fonts-noto-cjk" in depends, "Depends names no Japanese font: " + depends)
    for group in depends.split(", "):
        choices = [re.match(r"(\S+)(?: \((\S+) (\S+)\))?$", c.strip()).groups() for c in group.split("|")]
        check(any(installed(*c) if c[1] else installed(c[0]) for c in choices), "this machine lacks " + group)


def check_installed(root):
    hack = os.path.join(root, "usr/libexec/xscreensaver/tessivane")
    command = os.path.join(root, "usr/bin/tessivane")
    check(os.path.realpath(command) == os.path.realpath(hack), "/usr/bin/tessivane does not lead to the hack")
    version = run([command, "--version"], timeout=30)
    check(version.stdout == "tessivane 1.20\n", "installed --version printed %r" % version.stdout)
    # The package's own build (Debian's compiler flags) draws the same bytes.
    installed_picture = snapshot(command, "installed")
    check(installed_picture[:8] == b"\x89PNG\r\n\x1a\n", "the installed program wrote no PNG")
    check(installed_picture == snapshot(PROGRAM, "built"), "the installed program draws another picture")

    environment = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
    page = run(["man", "-M", os.path.join(root, "usr/share/man"), "6", "tessivane"], env=environment).stdout
    check("-sphere-size" in page.replace("\u2010", "-").replace("\u2212", "-"), "man 6 tessivane shows no options")

    with open(os.path.join(root, "usr/share/doc/tessivane/copyright"), encoding="utf-8") as f:
        copyright_text = f.read()
    check("Copyright: 2027 The Tessivane Vol.1 authors" in copyright_text and "License: Expat" in copyright_text,
          "the copyright file names another holder or licence")
    with open(os.path.join(SOURCE, "LICENSE"), encoding="utf-8") as f:
        licence = f.read()
    body = licence[licence.index("Permission is hereby granted"):]
    shipped = "\n".join(line[1:] if line != " ." else "" for line in copyright_text.splitlines() if line.startswith(" "))
    check(body.strip() in shipped, "the copyright file does not hold the licence's text")

    desktop = os.path.join(root, "usr/share/applications/tessivane.desktop")
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(desktop, encoding="utf-8")
    fields = entry["Desktop Entry"]
    check(fields.get("Name") == "Tessivane Vol.1", "desktop entry name %r" % fields.get("Name"))
    check(fields.get("Exec") == "tessivane /c", "desktop entry runs %r" % fields.get("Exec"))
    check(fields.get("Terminal") == "false", "the desktop entry asks for a terminal")
    check("Settings" in fields.get("Categories", "").split(";"), "desktop entry categories %r" % fields.get("Categories"))
    icon = os.path.join(root, "usr/share/icons/hicolor/48x48/apps/%s.png" % fields.get("Icon"))
    check(os.path.isfile(icon), "the desktop entry's icon %r is not installed" % fields.get("Icon"))
    validation = subprocess.run(["desktop-file-validate", desktop], capture_output=True, text=True)
    check(validation.returncode == 0 and not validation.stdout.strip(),
          "desktop-file-validate: %s" % validation.stdout.strip())


def check_desktop_entry(root):
    """gtk-launch starts the entry as a desktop does, with the scratch root's
    /usr/bin on the PATH and its applications on XDG_DATA_DIRS."""
    xvfb = Xvfb()
    config = os.path.join(WORK, "desktop-config")
    environment = dict(xvfb.env, PATH=os.path.join(root, "usr/bin") + os.pathsep + os.environ["PATH"],
                       XDG_DATA_DIRS=os.pathsep.join([os.path.join(root, "usr/share"), "/usr/local/share", "/usr/share"]), XDG_CONFIG_HOME=config, HOME=WORK)
    pid = None
    try:
        # The program it starts keeps what it inherits: no pipes to wait on.
        launched = subprocess.run(["gtk-launch", "tessivane"], env=environment, timeout=30,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        check(launched.returncode == 0, "gtk-launch tessivane: exit code %d" % launched.returncode)
        def dialog():
            # The caption of either language: the user's decides.
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                    "^Tessivane Vol.1(の設定| Settings)$"],
                                   env=xvfb.env, capture_output=True, text=True)
            return found.stdout.split()[0] if found.returncode == 0 and found.stdout.split() else None

        window = wait_for(dialog, 15, 0.1)
        check(window is not None, "the desktop entry opened no settings dialog")
        if window is None:
            return
        pid = int(run(["xdotool", "getwindowpid", window], env=xvfb.env).stdout)
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            command = f.read().split(b"\0")[:-1]
        program = os.readlink("/proc/%d/exe" % pid)
        check(program == os.path.realpath(os.path.join(root, "usr/bin/tessivane")) and command == [b"tessivane", b"/c"],
              "the dialog's program is %s, started as %r" % (program, command))
        time.sleep(0.8)  # mapped, drawn and focused
        run(["xdotool", "key", "Escape"], env=xvfb.env)
        check(wait_for(lambda: not os.path.exists("/proc/%d" % pid), 10, 0.1),
              "the settings dialog did not close on Escape")
        check(not os.path.exists(os.path.join(config, "tessivane")), "Escape (Cancel) wrote settings")
    finally:
        if pid is not None and os.path.exists("/proc/%d" % pid):
            os.kill(pid, 9)
        xvfb.stop()


def readme_command():
    """The README's command that adds the hack to ~/.xscreensaver."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        text = f.read()
    section = text[text.index("## Installing on Debian"):]
    section = section[:section.index("\n## ", 1)]
    blocks = re.findall(r"```sh\n(.*?)```", section, re.S)
    lines = [line for block in blocks for line in block.splitlines() if "~/.xscreensaver" in line]
    if len(lines) != 1:
        raise Failure("the README's install section has %d commands for ~/.xscreensaver" % len(lines))
    return lines[0]


def check_xscreensaver_runs_it(root, scratch):
    """As a user (nobody when the suite runs as root, which XScreenSaver
    refuses): the README's command, twice, then the daemon is asked to run
    the hack, the last of the list."""
    home = os.path.join(scratch, "home")
    os.makedirs(home)
    as_user = []
    if os.geteuid() == 0:
        os.chown(home, 65534, 65534)
        as_user = ["runuser", "-u", "nobody", "--"]
    xvfb = Xvfb(extra=("-ac",))  # the daemon's user may not be the server's
    environment = ["env", "-i", "HOME=" + home, "DISPLAY=" + xvfb.name, "LANG=C.UTF-8",
                   "PATH=" + os.path.join(root, "usr/bin") + os.pathsep + os.environ["PATH"]]
    daemon = None
    try:
        command = readme_command()
        for _ in range(2):
            run(as_user + environment + ["sh", "-c", command])
        with open(os.path.join(home, ".xscreensaver"), encoding="utf-8") as f:
            lines = f.read().splitlines()
        listed = [line for line in lines if "tessivane" in line]
        check(listed == ["  tessivane -root \\n"], "~/.xscreensaver lists %r" % listed)
        # The hacks are the lines after "programs:" up to the one with no
        # continuation, which is ours; XScreenSaver counts them from 1.
        start = next(i for i, line in enumerate(lines) if line.startswith("programs:"))
        number = next(i for i in range(start + 1, len(lines)) if "tessivane" in lines[i]) - start

        daemon = subprocess.Popen(as_user + environment + ["xscreensaver", "--no-splash"], stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Waits until the daemon answers, or has ended.
        ended_or_answered = wait_for(lambda: daemon.poll() is not None or subprocess.run(
            as_user + environment + ["xscreensaver-command", "-time"], capture_output=True).returncode == 0, 20, 0.2)
        if not ended_or_answered or daemon.poll() is not None:
            raise Failure("the XScreenSaver daemon did not answer")
        run(as_user + environment + ["xscreensaver-command", "-select", str(number)])
        hack = os.path.realpath(os.path.join(root, "usr/libexec/xscreensaver/tessivane"))
        def running_hack():
            for pid in filter(str.isdigit, os.listdir("/proc")):
                try:
                    if os.readlink("/proc/%s/exe" % pid) == hack:
                        return pid
                except OSError:
                    pass
            return None

        running = wait_for(running_hack, 15, 0.2)
        check(running is not None, "the daemon did not run the installed hack")
        run(as_user + environment + ["xscreensaver-command", "-exit"])
        daemon.wait(10)
    finally:
        if daemon is not None and daemon.poll() is None:
            daemon.kill()
            daemon.wait()
        xvfb.stop()


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    out = os.path.join(WORK, "out")
    built = run([os.path.join(SOURCE, "scripts", "package"), out], cwd=SOURCE,
                env=dict(os.environ, TESSIVANE_SKIP_SETUP="1"))
    print(built.stdout, end="")
    arch = run(["dpkg-architecture", "-q", "DEB_HOST_ARCH"]).stdout.strip()
    deb = os.path.join(out, "tessivane_1.20-1_%s.deb" % arch)
    check(os.path.isfile(deb) and built.stdout.strip().splitlines()[-1] == deb, "scripts/package made no %s" % deb)
    check(not re.search(r"^E: ", built.stdout, re.M), "lintian reported errors")
    check_contents(deb)

    # The scratch root under the system's temporary directory, where the
    # daemon's user can reach it whatever the checkout's permissions.
    scratch = tempfile.mkdtemp(prefix="tessivane-deb-")
    os.chmod(scratch, 0o755)
    try:
        root, admin = os.path.join(scratch, "root"), os.path.join(scratch, "admin")
        os.makedirs(root)
        os.makedirs(os.path.join(admin, "updates"))
        os.makedirs(os.path.join(admin, "info"))
        open(os.path.join(admin, "status"), "w").close()
        dpkg(root, admin, "--install", deb)
        status = run(["dpkg-query", "--admindir=" + admin, "-W", "-f", "${Status} ${Version}", "tessivane"]).stdout
        check(status == "install ok installed 1.20-1", "after the install dpkg says %r" % status)
        check_installed(root)
        check_desktop_entry(root)
        check_xscreensaver_runs_it(root, scratch)

        dpkg(root, admin, "--purge", "tessivane")
        left = sorted(os.path.relpath(os.path.join(d, n), root) for d, dirs, files in os.walk(root) for n in dirs + files)
        check(not left, "the purge left %s" % left)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    if not failures:
        shutil.rmtree(WORK, ignore_errors=True)
    print("%d checks failed" % len(failures) if failures else "ok")
    return 1 if failures else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as failure:
        print("FAIL: %s" % failure)
        sys.exit(1)
