"""Every test of the build has a printable name that stays the same from build to build, so a
failure can be run again by its name (ctest -R, or --gtest_filter for the GoogleTest ones).

A parameterised case without a name of its own shows up here as its parameter's bytes."""

import re
import subprocess
import sys

NAME = re.compile(r"^[A-Za-z0-9_./-]+$")


def main(ctest, build_dir):
    listing = subprocess.run([ctest, "--test-dir", build_dir, "-N"], capture_output=True,
                             text=True, check=True).stdout
    names = [m.group(1) for m in re.finditer(r"^\s*Test\s+#\d+: (.*)$", listing, re.M)]
    if not names:
        print("no tests listed")
        return 1
    bad = [n for n in names if not NAME.match(n)]
    for n in bad:
        print("not a printable name: %r" % n)
    print("%d test names checked, %d not printable" % (len(names), len(bad)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
