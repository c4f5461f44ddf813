"""The installed editors: `cmake --install` into a temporary prefix, then run from there.

An installed copy belongs to someone else (root, usually), so the user running it may not write
to its program directory; its work file, scratch file, lock, default document and the user's
own settings then live in the user's state directory.
"""

import os
import shutil
import stat
import subprocess
import tempfile
import unittest

from harness import BIN_DIR, Editor, EditorTest, HEADER_NEW, catalogue_message

BUILD_DIR = os.environ.get("HAPTO_BUILD_DIR", os.path.join(BIN_DIR, ".."))
INSTALL_DIR = os.environ.get("HAPTO_INSTALL_DIR", "lib/hapto")
PROGRAMS = set(filter(None, os.environ.get("HAPTO_PROGRAMS",
                                           "hapto,haptolt,lexmake,haptochk").split(",")))
DATA = {"HAPTO.msg", "HAPTO.gdc", "hapto.dic", "haptozen.dic", "haptokey.dic", "sample.bse"}

# The user who runs the installed copy when the tests run as root: root writes everywhere.
OTHER_UID = 65534


def tree(top):
    """Every path under top with its size and mode: what a run may not change."""
    out = {}
    for dirpath, dirnames, filenames in os.walk(top):
        for name in dirnames + filenames:
            p = os.path.join(dirpath, name)
            st = os.lstat(p)
            out[os.path.relpath(p, top)] = (st.st_size, st.st_mode)
    return out


def mode(path):
    return stat.S_IMODE(os.stat(path).st_mode)


def set_writable(top, writable):
    """Adds or takes away write permission on the whole tree (links are left alone)."""
    for dirpath, dirnames, filenames in os.walk(top):
        for p in [dirpath] + [os.path.join(dirpath, n) for n in filenames]:
            if os.path.islink(p):
                continue
            m = mode(p)
            os.chmod(p, m | stat.S_IWUSR if writable else m & ~0o222)


class Installed(EditorTest):
    def setUp(self):
        if not os.path.isfile(os.path.join(BUILD_DIR, "cmake_install.cmake")):
            self.skipTest("no build tree to install from at %r" % BUILD_DIR)
        self.top = tempfile.mkdtemp(prefix="hapto-install-")
        self.addCleanup(shutil.rmtree, self.top, ignore_errors=True)
        os.chmod(self.top, 0o755)  # the other user must reach the prefix and the home
        self.prefix = os.path.join(self.top, "prefix")
        result = subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", self.prefix],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.lib = os.path.join(self.prefix, INSTALL_DIR)
        self.addCleanup(set_writable, self.prefix, True)  # so that it can be removed

    def other_user(self):
        """The command that runs a program as a user who may not write to the installed tree,
        and that user's uid; skips the test when there is no such way."""
        if os.geteuid() != 0:
            return [], os.geteuid()
        setpriv = shutil.which("setpriv")
        if setpriv is None:
            self.skipTest("running as root and setpriv (util-linux) is missing: "
                          "no unprivileged user to run the installed copy")
        wrapper = [setpriv, "--reuid=%d" % OTHER_UID, "--regid=%d" % OTHER_UID, "--clear-groups"]
        probe = subprocess.run(wrapper + ["test", "-w", self.lib], capture_output=True)
        if probe.returncode != 1:
            self.skipTest("cannot run as uid %d without write permission on the installed "
                          "tree (setpriv: %r)" % (OTHER_UID, probe.stderr))
        return wrapper, OTHER_UID

    def home_editor(self, args, env, files=(), uid=None, wrapper=(), owned=()):
        """An editor from prefix/bin started in a fresh home directory of the given user;
        files are written there first, and the directories in owned made for that user."""
        ed = Editor("haptolt", args, bin_dir=os.path.join(self.prefix, "bin"),
                    env=env, wrapper=wrapper)
        self.addCleanup(ed.close)
        os.chmod(ed.tmp, 0o755)
        home = ed.path("home")
        os.makedirs(home, mode=0o755)
        for name, data in dict(files).items():
            os.makedirs(os.path.dirname(os.path.join(home, name)), exist_ok=True)
            with open(os.path.join(home, name), "wb") as f:
                f.write(data)
        if uid is not None and uid != os.geteuid():
            for dirpath, dirnames, filenames in os.walk(home):
                for p in [dirpath] + [os.path.join(dirpath, n) for n in filenames]:
                    os.chown(p, uid, uid)
        ed.cwd = home
        return ed, home

    def test_layout(self):
        self.assertEqual(set(os.listdir(self.lib)), PROGRAMS | DATA)
        for name in PROGRAMS:
            self.assertTrue(os.access(os.path.join(self.lib, name), os.X_OK), name)
        # prefix/bin holds links to the programs: the program directory is where they point.
        bin_dir = os.path.join(self.prefix, "bin")
        self.assertEqual(set(os.listdir(bin_dir)), PROGRAMS)
        for name in PROGRAMS:
            link = os.path.join(bin_dir, name)
            self.assertTrue(os.path.islink(link), name)
            self.assertFalse(os.path.isabs(os.readlink(link)), "a relative link moves with DESTDIR")
            self.assertEqual(os.path.realpath(link), os.path.realpath(os.path.join(self.lib, name)))
        # The installed data are the built data.
        for name in DATA:
            with open(os.path.join(self.lib, name), "rb") as a, \
                    open(os.path.join(BIN_DIR, name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)
        # The build's program directory holds no other programs (test or benchmark binaries).
        built = {n for n in os.listdir(BIN_DIR)
                 if os.path.isfile(os.path.join(BIN_DIR, n))
                 and os.access(os.path.join(BIN_DIR, n), os.X_OK)}
        self.assertEqual(built, PROGRAMS)

    def test_read_only_copy_writes_to_the_state_directory(self):
        wrapper, uid = self.other_user()
        set_writable(self.prefix, False)
        before = tree(self.prefix)
        doc = HEADER_NEW + b"AB\r\n"
        # XDG_STATE_HOME unset: the state directory is ~/.local/state/hapto.
        ed, home = self.home_editor(["doc.bse"], {"HOME": None, "XDG_STATE_HOME": None},
                                    files={"doc.bse": doc}, uid=uid, wrapper=wrapper)
        ed.env["HOME"] = home
        ed.start()
        self.assertEqual(ed.ask_report(), (1, 1, 1))
        ed.keys("Tab", "End")
        ed.type("C")  # one cell at the end of the line
        ed.keys("Tab", "F8")
        ed.wait_for(catalogue_message(8).strip()[:6])
        ed.keys("Escape")
        self.assertEqual(ed.wait_exit(), 0)
        with open(os.path.join(home, "doc.bse"), "rb") as f:
            self.assertEqual(f.read(), HEADER_NEW + b"ABC\r\n")

        state = os.path.join(home, ".local", "state", "hapto")
        work = os.path.join(state, "HAPTO.tnj")
        self.assertTrue(os.path.isfile(work), "no work file in %s" % state)
        with open(work, "rb") as f:
            self.assertEqual(f.read(), HEADER_NEW + b"ABC\r\n")
        self.assertEqual(os.stat(work).st_uid, uid)
        self.assertFalse(os.path.exists(os.path.join(state, "HAPTO.tmp")))  # removed at the end
        for d in (os.path.join(home, ".local"), os.path.join(home, ".local", "state"), state):
            self.assertEqual(mode(d), 0o700, d)
        # Nothing was written to the installed tree.
        self.assertEqual(tree(self.prefix), before)
        self.assertEqual(set(os.listdir(home)), {"doc.bse", ".local"})

    def test_default_document_and_the_users_own_settings(self):
        wrapper, uid = self.other_user()
        state_home = "xdg-state"  # under the home; XDG_STATE_HOME wins over HOME
        runs = [
            # No settings anywhere: the default document is made in the state directory.
            (None, None, os.path.join(state_home, "hapto", "HAPTO.bse")),
            # The installed copy's settings name the document...
            (b"-oshared.bse\n", None, "shared.bse"),
            # ...and the user's own, beside the work file, override them.
            (b"-oshared.bse\n", b"-omine.bse\n", "mine.bse"),
        ]
        for shared, own, made in runs:
            with self.subTest(made=made):
                set_writable(self.prefix, True)
                cfg = os.path.join(self.lib, "HAPTO.cfg")
                if shared is not None:
                    with open(cfg, "wb") as f:
                        f.write(shared)
                set_writable(self.prefix, False)
                files = {}
                if own is not None:
                    files[os.path.join(state_home, "hapto", "HAPTO.cfg")] = own
                ed, home = self.home_editor([], {}, files=files, uid=uid, wrapper=wrapper)
                if own is not None:
                    os.chmod(os.path.join(home, state_home), 0o700)
                    os.chmod(os.path.join(home, state_home, "hapto"), 0o700)
                ed.env.update({"HOME": os.path.join(home, "elsewhere"),
                               "XDG_STATE_HOME": os.path.join(home, state_home)})
                ed.start()
                self.assertEqual(ed.ask_report(), (1, 1, 1))
                ed.keys("Escape")
                self.assertEqual(ed.wait_exit(), 0)
                with open(os.path.join(home, made), "rb") as f:
                    self.assertEqual(f.read(), HEADER_NEW)
                self.assertTrue(os.path.isfile(os.path.join(home, state_home, "hapto",
                                                            "HAPTO.tnj")))
                for other in ("shared.bse", "mine.bse", os.path.join(state_home, "hapto",
                                                                     "HAPTO.bse")):
                    if other != made:
                        self.assertFalse(os.path.exists(os.path.join(home, other)), other)
                self.assertFalse(os.path.exists(os.path.join(home, "elsewhere")))
                self.assertFalse(os.path.exists(os.path.join(self.lib, "HAPTO.tnj")))

    def test_writable_copy_keeps_its_files_beside_the_programs(self):
        # A copy one may write to is used as the build's program directory is: no state
        # directory is made.
        doc = HEADER_NEW + b"AB\r\n"
        ed, home = self.home_editor(["doc.bse"], {"XDG_STATE_HOME": None},
                                    files={"doc.bse": doc})
        ed.env["HOME"] = home
        ed.start()
        self.assertEqual(ed.ask_report(), (1, 1, 1))
        ed.keys("Escape")
        self.assertEqual(ed.wait_exit(), 0)
        self.assertTrue(os.path.isfile(os.path.join(self.lib, "HAPTO.tnj")))
        self.assertEqual(set(os.listdir(home)), {"doc.bse"})


if __name__ == "__main__":
    unittest.main()
