"""Recovery after a kill: the work file opens only with the document it was copied from, and
what the scratch file held goes back only when it is the document's own."""

import os
import signal
import subprocess
import time

from harness import Editor, EditorTest, HEADER_NEW, catalogue_message, visible_parts

DOC_A = HEADER_NEW + b"AAAA\r\nAB\r\n"
DOC_B = HEADER_NEW + b"BBBB\r\nBC\r\n"


def kill(ed):
    for pid in ed._pids():
        os.kill(int(pid), signal.SIGKILL)
    ed.wait_exit(timeout=10)


class WorkFileOwner(EditorTest):
    def run_on(self, first, args, suffix):
        ed = Editor("haptolt", args, keep_dir=first.tmp)
        ed.socket += suffix
        self.addCleanup(ed.tmux, "kill-server", check=False)
        return ed.start()

    def edit_b_and_kill(self, settings=b"-f\n"):
        """A ends normally (the log names A); B is edited and killed."""
        first = self.editor("haptolt", ["A.bse"], files={"A.bse": DOC_A, "B.bse": DOC_B},
                            settings=settings)
        first.keys("Escape")
        self.assertEqual(first.wait_exit(), 0)
        ed = self.run_on(first, ["B.bse"], "b")
        ed.keys("Tab")
        ed.type("X")
        ed.keys("Tab")
        ed.wait_idle()
        kill(ed)
        return first

    def kept_files(self, ed):
        return sorted(n for n in os.listdir(ed.bin) if n.startswith("HAPTO.kept-"))

    def test_resume_opens_the_document_the_work_file_belongs_to(self):
        first = self.edit_b_and_kill()
        again = self.run_on(first, [".", "/T"], "c")
        again.wait_for("B.bse")
        self.assertEqual(first.read("bin/HAPTO.tnj")[514:], b"XBBB\r\nBC\r\n")
        again.keys("F8")
        again.wait_for(visible_parts(catalogue_message(8))[0].strip())
        self.assertEqual(first.read("A.bse"), DOC_A)
        self.assertEqual(first.read("B.bse")[514:], b"XBBB\r\nBC\r\n")

    def test_resume_without_a_log_opens_the_work_files_document(self):
        first = self.edit_b_and_kill(settings=b"")
        self.assertFalse(os.path.exists(first.path("bin/HAPTO.log")))
        again = self.run_on(first, [".", "/T"], "c")
        again.wait_for("B.bse")
        self.assertEqual(first.read("bin/HAPTO.tnj")[514:], b"XBBB\r\nBC\r\n")
        again.keys("Escape")
        again.wait_for(catalogue_message(9).strip()[:4])
        again.type("y")
        self.assertEqual(again.wait_exit(), 0)
        self.assertEqual(first.read("B.bse")[514:], b"XBBB\r\nBC\r\n")
        self.assertEqual(first.read("A.bse"), DOC_A)

    def test_a_changed_or_vanished_document_never_gets_the_work_file(self):
        for case in ("changed", "vanished", "no record", "damaged record"):
            with self.subTest(case=case):
                first = self.edit_b_and_kill()
                b = first.path("B.bse")
                record = first.path("bin/HAPTO.own")
                if case == "changed":
                    with open(b, "wb") as f:
                        f.write(DOC_B.replace(b"BC", b"ZZ"))
                elif case == "vanished":
                    os.remove(b)
                elif case == "no record":
                    os.remove(record)
                else:
                    with open(record, "r+b") as f:
                        f.seek(40)
                        f.write(b"#")
                work = first.read("bin/HAPTO.tnj")
                before_b = first.read("B.bse") if os.path.exists(b) else None
                again = self.run_on(first, [".", "/T"], "c")
                kept = visible_parts(catalogue_message(210))[0].strip()[:12]
                again.wait_for(kept)
                names = self.kept_files(first)
                self.assertEqual(len(names), 1, names)
                self.assertIn(names[0], again.screen())
                self.assertEqual(first.read("bin/" + names[0]), work)
                # The editor is on what was asked for (the log's A), a fresh copy of it.
                again.wait_for("A.bse")
                self.assertEqual(first.read("bin/HAPTO.tnj"), DOC_A)
                again.keys("F8")
                again.wait_idle()
                self.assertEqual(first.read("A.bse"), DOC_A)
                if before_b is not None:
                    self.assertEqual(first.read("B.bse"), before_b)
                again.keys("Escape")
                self.assertEqual(again.wait_exit(), 0)

    def test_a_kill_inside_the_first_copy_is_filled_again(self):
        first = self.edit_b_and_kill()
        # As a kill between the record and the end of the copy leaves it.
        rec = first.read("bin/HAPTO.own").replace(b"state=ready", b"state=copying")
        body = rec[: rec.rindex(b"check=")]
        import zlib
        with open(first.path("bin/HAPTO.own"), "wb") as f:
            f.write(body + b"check=%08x\n" % zlib.crc32(body))
        with open(first.path("bin/HAPTO.tnj"), "r+b") as f:
            f.truncate(520)
        again = self.run_on(first, [".", "/T"], "c")
        again.wait_for("B.bse")
        self.assertEqual(first.read("bin/HAPTO.tnj"), DOC_B)
        self.assertEqual(self.kept_files(first), [])
        again.keys("Escape")
        self.assertEqual(again.wait_exit(), 0)
        self.assertEqual(first.read("B.bse"), DOC_B)


def numbered_document(pages):
    body = b"".join(b"P%05dL%02d\r\n" % (p, l) for p in range(pages) for l in range(18))
    return header_of(pages) + body


def header_of(pages):
    return b" " * 504 + b"%04d3218\r\n" % pages


class ScratchFileRoles(EditorTest):
    def run_in(self, first, args, suffix):
        ed = Editor("haptolt", args, keep_dir=first.tmp)
        ed.socket += suffix
        self.addCleanup(ed.tmux, "kill-server", check=False)
        return ed.start()

    def number_pages(self, ed):
        ed.keys("F6")
        ed.wait_for(catalogue_message(6).strip()[:4])
        ed.type("P")
        ed.type("1")

    def test_a_kill_during_page_numbering_gives_the_document_before_or_after(self):
        doc = numbered_document(6000)
        ref = self.editor("haptolt", ["doc.bse"], files={"doc.bse": doc})
        self.number_pages(ref)
        ref.keys("Enter")
        ref.wait_for(catalogue_message(120).strip()[:6])
        numbered = ref.read("bin/HAPTO.tnj")
        ref.type("x")
        ref.keys("Escape")
        ref.wait_for(catalogue_message(9).strip()[:4])
        ref.type("n")
        ref.wait_exit()
        self.assertNotEqual(numbered[514:], doc[514:])

        for delay in (0.0, 0.001, 0.002, 0.004, 0.008, 0.016, 1.0):
            with self.subTest(delay=delay):
                first = self.editor("haptolt", ["doc.bse"], files={"doc.bse": doc})
                self.number_pages(first)
                pids = [int(p) for p in first._pids()]
                first.tmux("send-keys", "-t", "e2e", "Enter")
                # The kill comes once the numbered copy has begun to fill the scratch file.
                scratch = first.path("bin/HAPTO.tmp")
                deadline = time.monotonic() + 10
                while os.path.getsize(scratch) == 0 and time.monotonic() < deadline:
                    pass
                time.sleep(delay)
                for pid in pids:
                    os.kill(pid, signal.SIGKILL)
                first.wait_exit(timeout=10)
                again = self.run_in(first, [".", "/T"], "r")
                again.wait_for("doc.bse")
                work = first.read("bin/HAPTO.tnj")
                self.assertIn(work[514:], (doc[514:], numbered[514:]))
                self.assertEqual(first.read("doc.bse"), doc)

                again.keys("Escape")
                if work[514:] != doc[514:]:
                    again.wait_for(catalogue_message(9).strip()[:4])
                    again.type("n")
                self.assertEqual(again.wait_exit(), 0)

    def test_undo_after_a_kill_in_the_line_editor_never_invents_a_document(self):
        doc = HEADER_NEW + b"AB\r\nCD\r\nEF\r\n"
        first = self.editor("haptolt", ["doc.bse"], files={"doc.bse": doc})
        first.keys("Tab")
        first.type("X")
        first.keys("Tab", "Down", "Tab")
        first.type("Y")
        first.keys("Down")
        first.type("Z")
        kill(first)
        again = self.run_in(first, [".", "/T"], "r")
        # The line finished before the kill stays; the history no longer fits and is set aside.
        again.wait_for(visible_parts(catalogue_message(180))[0].strip()[:10])
        self.assertEqual(first.read("bin/HAPTO.tnj")[514:], b"XB\r\nYD\r\nEF\r\n")
        again.keys("C-z")
        self.assertEqual(first.read("bin/HAPTO.tnj")[514:], b"XB\r\nYD\r\nEF\r\n")
        again.keys("C-y")
        self.assertEqual(first.read("bin/HAPTO.tnj")[514:], b"XB\r\nYD\r\nEF\r\n")
        again.keys("Escape")
        again.wait_for(catalogue_message(9).strip()[:4])
        again.type("n")
        self.assertEqual(again.wait_exit(), 0)
        self.assertEqual(first.read("doc.bse"), doc)


class TransfersToAFullDisk(EditorTest):
    """Write pages and split onto a 12 KiB file system: the failure is shown, no partial file
    stays, and split leaves the document whole."""

    def output(self, ed, key, *lines):
        ed.keys("F6")
        ed.wait_for(catalogue_message(6).strip()[:4])
        ed.type(key)
        for text in lines:
            if text:
                ed.type(text)
            ed.keys("Enter")

    def test_write_pages_and_split_onto_a_full_disk(self):
        doc = numbered_document(300)
        for key, lines in ((">", ("disk/out.bse", "1", "300")), ("B", ("disk/out.bse", "2"))):
            with self.subTest(key=key):
                ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": doc})
                self.mount_small_disk(ed, "12k")
                before = ed.read("bin/HAPTO.tnj")
                self.output(ed, key, *lines)
                ed.wait_for(catalogue_message(101).strip()[:6])
                self.assertNotIn(visible_parts(catalogue_message(105))[0].strip(), ed.screen())
                self.assertFalse(os.path.exists(ed.path("disk/out.bse")))
                self.assertEqual(ed.read("bin/HAPTO.tnj"), before)
                ed.type("x")
                ed.keys("Escape")
                self.assertEqual(ed.wait_exit(), 0)
                self.assertEqual(ed.read("doc.bse"), doc)


class SplitUndo(EditorTest):
    def test_undo_of_a_split_is_byte_exact_even_after_a_save(self):
        doc = header_of(7) + numbered_document(3)[514:]  # a stale count in the header
        ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": doc})
        ed.keys("F6")
        ed.wait_for(catalogue_message(6).strip()[:4])
        ed.type("B")
        ed.type("part.bse")
        ed.keys("Enter")
        ed.type("2")
        ed.keys("Enter")
        ed.wait_for(catalogue_message(110).strip()[:6])
        ed.type("x")
        self.assertEqual(ed.read("bin/HAPTO.tnj")[504:508], b"0001")
        self.assertEqual(ed.read("part.bse")[504:508], b"0002")
        ed.keys("F8")
        ed.wait_idle()
        ed.keys("C-z")
        self.assertEqual(ed.read("bin/HAPTO.tnj"), doc)
        ed.keys("C-y")
        self.assertEqual(ed.read("bin/HAPTO.tnj")[:514 + 18 * 10], doc[:504] + b"0001" +
                         doc[508:514 + 18 * 10])
        ed.keys("C-z")
        self.assertEqual(ed.read("bin/HAPTO.tnj"), doc)
        ed.keys("Escape")
        ed.wait_for(catalogue_message(9).strip()[:4])
        ed.type("n")
        self.assertEqual(ed.wait_exit(), 0)


class Leftovers(EditorTest):
    def test_a_save_killed_before_its_rename_leaves_nothing_at_the_next_start(self):
        doc = HEADER_NEW + b"AB\r\nCD\r\n"
        first = self.editor("haptolt", ["doc.bse"], files={"doc.bse": doc})
        first.keys("Escape")
        first.wait_exit()
        # As a kill inside the save leaves it: the new content beside the document, unrenamed.
        stray = first.path(".doc.bse.save-Ab12Cd")
        with open(stray, "wb") as f:
            f.write(HEADER_NEW + b"XB\r\n")
        again = Editor("haptolt", ["doc.bse"], keep_dir=first.tmp)
        again.socket += "b"
        self.addCleanup(again.tmux, "kill-server", check=False)
        again.start()
        again.wait_for(".doc.bse.save-Ab12Cd")
        self.assertFalse(os.path.exists(stray))
        self.assertEqual(first.read("doc.bse"), doc)
        again.keys("Escape")
        self.assertEqual(again.wait_exit(), 0)

    def test_a_save_file_is_kept_when_the_document_is_not_whole(self):
        first = self.editor("haptolt", ["doc.bse"], files={"doc.bse": HEADER_NEW + b"AB\r\n"})
        first.keys("Escape")
        first.wait_exit()
        stray = first.path(".doc.bse.save-Ab12Cd")
        with open(stray, "wb") as f:
            f.write(HEADER_NEW + b"XB\r\n")
        os.remove(first.path("doc.bse"))
        again = Editor("haptolt", ["doc.bse"], keep_dir=first.tmp)
        again.socket += "b"
        self.addCleanup(again.tmux, "kill-server", check=False)
        again.start()
        again.wait_for(".doc.bse.save-Ab12Cd")
        self.assertTrue(os.path.exists(stray))
        again.keys("Escape")
        again.wait_exit()
