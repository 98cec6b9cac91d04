#!/usr/bin/env python3
"""The manual page against the program: every option that --help lists is an
item of OPTIONS, the page names the version --version prints, it has the
sections of a hack's page, and man renders it without a warning.

Usage: man_page_test.py TESSIVANE PAGE.6
"""
import os
import re
import subprocess
import sys

PROGRAM, PAGE = sys.argv[1], sys.argv[2]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)


def plain(roff):
    """A line of roff without its font changes and escaped dashes."""
    return re.sub(r"\\f[BIRP]", "", roff).replace("\\-", "-").replace("\\(co", "(c)")


def sections(lines):
    """{section name: [its lines]} for each .SH of the page."""
    found, current = {}, None
    for line in lines:
        if line.startswith(".SH "):
            current = line[4:].strip().strip('"')
            found[current] = []
        elif current is not None:
            found[current].append(line)
    return found


def items(lines):
    """The words an item (".TP" then ".B ...") starts with, comma-separated forms each."""
    words = set()
    for before, line in zip(lines, lines[1:]):
        if before.startswith(".TP") and line.startswith(".B "):
            for form in plain(line[3:]).split(", "):
                words.add(form.split()[0])
    return words


def main():
    with open(PAGE, encoding="utf-8") as f:
        lines = f.read().splitlines()
    parts = sections(lines)
    for name in ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT", "FILES", "SEE ALSO"]:
        check(name in parts, "the page has no section " + name)

    help_text = subprocess.run([PROGRAM, "--help"], capture_output=True, text=True, timeout=30).stdout
    listed = set(re.findall(r"(?<![\w/$-])(--?[a-z][a-z-]*)", help_text))
    check(len(listed) > 20, "found only %d options in --help: %s" % (len(listed), sorted(listed)))
    described = items(parts.get("OPTIONS", []))
    for option in sorted(listed):
        check(option in described, "%s is in --help but no item of the page's OPTIONS" % option)
    for mode in ["/s", "/p", "/c", "/a"]:
        check(mode in described, "the run mode %s is not described" % mode)

    environment = items(parts.get("ENVIRONMENT", []))
    for variable in ["DISPLAY", "XSCREENSAVER_WINDOW", "XDG_CONFIG_HOME"]:
        check(variable in environment, "ENVIRONMENT does not describe " + variable)
    files = "\n".join(plain(line) for line in parts.get("FILES", []))
    for word in ["TESSIVA.INI", "[Vol1]", "SphereSize", "ClearCheck", "ClearTime"]:
        check(word in files, "FILES does not name " + word)

    version = subprocess.run([PROGRAM, "--version"], capture_output=True, text=True, timeout=30).stdout.strip()
    header = [line for line in lines if line.startswith(".TH ")]
    check(len(header) == 1 and header[0].split()[1:3] == ["TESSIVANE", "6"], "title line %s" % header)
    check(header and '"%s"' % version in header[0], "the title line does not name %r" % version)

    environment = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
    rendered = subprocess.run(["man", "--warnings", "-l", PAGE], capture_output=True, text=True, timeout=60,
                              env=environment)
    check(rendered.returncode == 0 and rendered.stderr == "",
          "man -l: exit code %d, %s" % (rendered.returncode, rendered.stderr.strip()))
    check("--config-dir" in rendered.stdout.replace("\u2010", "-"), "the rendered page lacks --config-dir")

    print("%d checks failed" % len(failures) if failures else "ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
