"""Saving wherever the document lives: the file stays the same file, a failure is always seen.

Every case ends by comparing the document's bytes and identity (inode, link count, owner,
group and mode) with what they must be."""

import os
import shutil
import subprocess
import unittest

from harness import Editor, EditorTest, HEADER_NEW, header, catalogue_message, is_root

NOBODY = 65534
NOGROUP = 65534
# Ids no account uses: another user's document, and a group that user and the editor share.
OTHER_USER = 23456
SHARED_GROUP = 23457

DOC = HEADER_NEW + b"AB\r\nCD\r\n"
CHANGED = HEADER_NEW + b"\r\nAB\r\nCD\r\n"  # Enter at the start of the first line


def with_page_count(doc, lines_per_page=18):
    """The document as a save writes it: the header carries the count of its pages."""
    body = doc[len(HEADER_NEW):]
    n = body.count(b"\n")
    pages = n // lines_per_page
    if pages == 0 or n % lines_per_page > 0:
        pages += 1
    return doc[:504] + b"%04d" % pages + doc[508:]


def identity(path):
    st = os.stat(path)
    return {"inode": st.st_ino, "links": st.st_nlink, "owner": st.st_uid, "group": st.st_gid,
            "mode": st.st_mode}


def notice_row(ed):
    return ed.row(23)


class SaveCase(EditorTest):
    def make_change(self, ed):
        ed.ask_report()
        ed.keys("Enter")  # a line break inserted at the cursor
        ed.keys("Tab")

    def save_now(self, ed, outcome):
        ed.keys("F8")
        text = catalogue_message(outcome).strip()
        ed.wait_for(lambda s: text[:8] in s.split("\n")[22])
        return notice_row(ed)

    def save_at_end(self, ed):
        ed.keys("Escape")
        ed.wait_for(catalogue_message(9).strip()[:4])
        ed.type("y")
        self.assertEqual(ed.wait_exit(), 0)

    def assertFile(self, path, content, before, same_inode=True):
        """The document holds content and is still the file it was."""
        with open(path, "rb") as f:
            self.assertEqual(f.read(), content)
        now = identity(path)
        for key in ("links", "owner", "group", "mode"):
            self.assertEqual(now[key], before[key], key)
        if same_inode:
            self.assertEqual(now["inode"], before["inode"], "inode")
        else:
            self.assertNotEqual(now["inode"], before["inode"], "inode")

    def work_file(self, ed):
        with open(os.path.join(ed.bin, "HAPTO.tnj"), "rb") as f:
            return f.read()


class SaveKeepsTheFile(SaveCase):
    def test_folder_the_user_cannot_write(self):
        ed = Editor("haptolt", ["shared/doc.bse"],
                    user=(NOBODY, NOGROUP, []) if is_root() else None)
        self.addCleanup(ed.close)
        os.makedirs(ed.path("shared"))
        doc = ed.path("shared/doc.bse")
        with open(doc, "wb") as f:
            f.write(DOC)
        os.chmod(doc, 0o644)
        if is_root():
            os.chown(doc, NOBODY, NOGROUP)
        os.chmod(ed.path("shared"), 0o555)
        self.addCleanup(os.chmod, ed.path("shared"), 0o755)
        if not is_root() and os.access(ed.path("shared"), os.W_OK):
            self.skipTest("a read-only folder is still writable here")
        before = identity(doc)
        ed.start()
        self.make_change(ed)
        self.save_now(ed, 8)
        ed.keys("Escape")
        self.assertEqual(ed.wait_exit(), 0)  # saved already: no question
        self.assertEqual(os.listdir(ed.path("shared")), ["doc.bse"])
        self.assertEqual([n for n in os.listdir(ed.bin) if n.startswith("HAPTO.old")], [])
        self.assertFile(doc, CHANGED, before)

    def test_hard_linked_document(self):
        ed = Editor("haptolt", ["doc.bse"], files={"doc.bse": DOC})
        self.addCleanup(ed.close)
        os.link(ed.path("doc.bse"), ed.path("other.bse"))
        before = identity(ed.path("doc.bse"))
        ed.start()
        self.make_change(ed)
        self.save_at_end(ed)
        self.assertFile(ed.path("doc.bse"), CHANGED, before)
        self.assertFile(ed.path("other.bse"), CHANGED, before)

    def test_group_document_saved_by_a_member(self):
        if not is_root():
            self.skipTest("needs root to run the editor as a member of another user's group")
        ed = Editor("haptolt", ["group/doc.bse"], user=(NOBODY, NOGROUP, [SHARED_GROUP]))
        self.addCleanup(ed.close)
        os.makedirs(ed.path("group"))
        os.chown(ed.path("group"), OTHER_USER, SHARED_GROUP)
        os.chmod(ed.path("group"), 0o2775)
        doc = ed.path("group/doc.bse")
        with open(doc, "wb") as f:
            f.write(DOC)
        os.chown(doc, OTHER_USER, SHARED_GROUP)
        os.chmod(doc, 0o664)
        before = identity(doc)
        ed.start()
        self.make_change(ed)
        self.save_at_end(ed)
        self.assertEqual(os.listdir(ed.path("group")), ["doc.bse"])
        self.assertFile(doc, CHANGED, before)


class FullDisk(SaveCase):
    """A small file system filled up: the save fails whole, and succeeds once there is room."""

    def fill(self, path):
        with open(path, "wb", buffering=0) as f:
            try:
                while True:
                    f.write(b"\0" * 4096)
            except OSError:
                pass
            try:
                while True:
                    f.write(b"\0")
            except OSError:
                pass

    def run_case(self, linked):
        ed = Editor("haptolt", ["disk/doc.bse"])
        self.addCleanup(ed.close)
        disk = self.mount_small_disk(ed, "64k")
        # A document that fills its last block, so a longer one needs one more.
        body = b"AB\r\n" * ((4096 - len(HEADER_NEW)) // 4)
        doc_bytes = HEADER_NEW + body + b"X" * (4096 - len(HEADER_NEW) - len(body))
        doc = os.path.join(disk, "doc.bse")
        with open(doc, "wb") as f:
            f.write(doc_bytes)
        if linked:
            os.link(doc, os.path.join(disk, "other.bse"))
        before = identity(doc)
        ed.start()
        self.make_change(ed)
        changed = HEADER_NEW + b"\r\n" + doc_bytes[len(HEADER_NEW):]
        self.assertEqual(self.work_file(ed), changed)
        self.fill(os.path.join(disk, "filler"))

        row = self.save_now(ed, 160)
        self.assertNotIn(catalogue_message(8).strip(), row)
        changed = with_page_count(changed)
        self.assertEqual(self.work_file(ed), changed)
        self.assertFile(doc, doc_bytes, before)
        self.assertEqual(sorted(os.listdir(disk)),
                         ["doc.bse", "filler"] + (["other.bse"] if linked else []))
        self.assertEqual([n for n in os.listdir(ed.bin) if n.startswith("HAPTO.old")], [])

        os.remove(os.path.join(disk, "filler"))
        self.save_now(ed, 8)
        ed.keys("Escape")
        self.assertEqual(ed.wait_exit(), 0)
        self.assertFile(doc, changed, before, same_inode=linked)
        if linked:
            self.assertFile(os.path.join(disk, "other.bse"), changed, before)

    def test_replacing_the_file(self):
        self.run_case(linked=False)

    def test_rewriting_in_place(self):
        self.run_case(linked=True)


class FailureIsSeen(SaveCase):
    def test_failure_over_an_over_wide_line(self):
        # The cursor's line is longer than the line width: its notice comes with every reload,
        # and the save's outcome must still be what the notice row shows.
        wide = HEADER_NEW + b"A" * 40 + b"\r\nCD\r\n"
        ed = Editor("haptolt", ["locked/doc.bse"],
                    user=(NOBODY, NOGROUP, []) if is_root() else None)
        self.addCleanup(ed.close)
        os.makedirs(ed.path("locked"))
        doc = ed.path("locked/doc.bse")
        with open(doc, "wb") as f:
            f.write(wide)
        if is_root():
            os.chown(doc, NOBODY, NOGROUP)
        os.chmod(doc, 0o444)
        os.chmod(ed.path("locked"), 0o555)
        self.addCleanup(os.chmod, ed.path("locked"), 0o755)
        if not is_root() and os.access(doc, os.W_OK):
            self.skipTest("a read-only file is still writable here")
        before = identity(doc)
        ed.start()
        over = catalogue_message(79).strip()
        self.assertIn(over[:8], notice_row(ed))
        ed.keys("End")
        ed.type("+")  # a blank inserted at the end of the long line (the cursor stays on it)
        ed.keys("Tab")
        changed = HEADER_NEW + b"A" * 40 + b" \r\nCD\r\n"
        self.assertEqual(self.work_file(ed), changed)

        row = self.save_now(ed, 160)
        self.assertNotIn(over[:8], row)
        # At the end of the run: back on the edit screen with the failure on its row.
        ed.keys("Escape")
        ed.wait_for(catalogue_message(9).strip()[:4])
        ed.type("y")
        failed = catalogue_message(160).strip()[:8]
        ed.wait_for(lambda s: failed in s.split("\n")[22])
        self.assertFalse(ed.dead())
        self.assertIn(catalogue_message(123).strip()[:6], ed.row(21))
        self.assertEqual(ed.ask_report()[1], 1)
        self.assertFile(doc, wide, before)

        os.chmod(doc, 0o644)
        before = identity(doc)
        row = self.save_now(ed, 8)
        self.assertNotIn(over[:8], row)
        ed.keys("Escape")
        self.assertEqual(ed.wait_exit(), 0)
        self.assertFile(doc, changed, before)


class Screens(SaveCase):
    def test_position_report_with_no_lines_per_page(self):
        doc_bytes = header(1, 32, 0) + b"AB\r\nCD\r\n"
        ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": doc_bytes},
                         settings=b"-n1\n")
        before = identity(ed.path("doc.bse"))
        ed.keys("Tab")  # the line editor
        for _ in range(3):
            self.assertEqual(ed.ask_report(), (1, 1, 1))
        ed.keys("Down")
        for _ in range(3):
            self.assertEqual(ed.ask_report(), (1, 2, 1))
        ed.keys("Escape")
        self.assertEqual(ed.wait_exit(), 0)
        self.assertFile(ed.path("doc.bse"), doc_bytes, before)

    def test_resize_redraws_the_screen(self):
        ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": DOC})
        before = identity(ed.path("doc.bse"))
        ed.keys("Down")
        full = ed.screen().split("\n")
        self.assertTrue(full[20].strip(), "the title is on row 21")
        for size in ("20", "25"):
            ed.tmux("resize-window", "-t", "e2e", "-x", "80", "-y", size)
            ed.wait_idle()
        ed.wait_for(lambda s: s.split("\n")[20] == full[20])
        rows = ed.screen().split("\n")
        self.assertEqual(rows[20:22], full[20:22])
        self.assertTrue(rows[0].strip(), "the reading is on row 1")
        self.assertEqual(ed.ask_report(), (1, 2, 1))  # the cursor did not move
        ed.keys("Escape")
        self.assertEqual(ed.wait_exit(), 0)  # nothing changed: no question
        self.assertFile(ed.path("doc.bse"), DOC, before)

    def test_resize_at_the_save_question_is_no_answer(self):
        ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": DOC})
        before = identity(ed.path("doc.bse"))
        self.make_change(ed)
        ed.keys("Escape")
        question = catalogue_message(9).strip()[:8]
        ed.wait_for(question)
        for size in ("20", "25"):
            ed.tmux("resize-window", "-t", "e2e", "-x", "80", "-y", size)
            ed.wait_idle()
        ed.wait_for(lambda s: question in s.split("\n")[24])
        self.assertFalse(ed.dead())
        ed.type("y")
        self.assertEqual(ed.wait_exit(), 0)
        # A file with one name in a folder the editor may write is replaced by a new one.
        self.assertFile(ed.path("doc.bse"), CHANGED, before, same_inode=False)


if __name__ == "__main__":
    unittest.main()
