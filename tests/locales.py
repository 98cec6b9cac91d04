"""A locale a test's program runs in, on a system that may not have it:
Debian's minimal images carry only C.UTF-8, and the dialogs' Japanese
needs ja_JP.UTF-8. localedef makes a copy in a folder of the test's, and
LOCPATH points the program there."""
import os
import subprocess


def locale_env(locale, directory, log=subprocess.DEVNULL):
    """What a program's environment needs for the locale: nothing when the
    system has it (or it is a C locale), else LOCPATH to the directory, in
    which a copy is made once; localedef writes to log."""
    listed = subprocess.run(["locale", "-a"], stdout=subprocess.PIPE, text=True).stdout.split()
    if locale.replace("UTF-8", "utf8") in listed or locale in listed or locale.startswith("C."):
        return {}
    name, _, charset = locale.partition(".")
    path = os.path.join(directory, locale)
    if not os.path.isdir(path):
        os.makedirs(directory, exist_ok=True)
        subprocess.run(["localedef", "-i", name, "-f", charset or "UTF-8", path], check=True, stdout=log, stderr=log)
    return {"LOCPATH": directory}
