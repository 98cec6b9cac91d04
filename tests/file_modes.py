"""Running a program as an ordinary user meets file modes, for tests that
run as root: without the capabilities that override them.

Root may write a read-only directory; a test that needs the refusal an
ordinary user meets runs its program through the prefix without_override()
gives (setpriv, util-linux), keeping the user id, so that files of the
user stay its own."""
import os
import shutil


def without_override():
    """The command prefix (empty for a user that is not root)."""
    if os.geteuid() != 0:
        return []
    setpriv = shutil.which("setpriv")
    if setpriv is None:
        raise SystemExit("running as root, and setpriv (util-linux) is missing to drop the override of file modes")
    return [setpriv, "--bounding-set", "-dac_override,-dac_read_search", "--"]
