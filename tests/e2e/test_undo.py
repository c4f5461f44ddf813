"""Undo and redo with the real editor: after a save, across a crash and ". /T", and a history
that does not fit its work file."""

import os
import signal
import unittest

from harness import Editor, EditorTest, HEADER_NEW, catalogue_message, visible_parts

DOC = HEADER_NEW + b"AB\r\nCD\r\nEF\r\n"
CHANGED = HEADER_NEW + b"XB\r\nCD\r\nEF\r\n"  # X written over A in the line editor


def shown(ed, n, *args):
    text = catalogue_message(n)
    if args:
        text = text % args
    return all(part.strip() in ed.screen() for part in visible_parts(text))


class Undo(EditorTest):
    def write_x(self, ed):
        ed.keys("Tab")
        ed.type("X")
        ed.keys("Tab")

    def work(self, ed):
        return ed.read(os.path.join("bin", "HAPTO.tnj"))

    def journal(self, ed):
        return os.path.join(ed.bin, "HAPTO.jnl")

    def kill(self, ed):
        for pid in ed._pids():
            os.kill(int(pid), signal.SIGKILL)
        ed.wait_exit(timeout=10)

    def logged_run(self):
        """An editor on DOC with the log on. The log names the document only at an end, so a
        first run ends at once to write it."""
        first = self.editor("haptolt", ["doc.bse"], files={"doc.bse": DOC}, settings=b"-f\n")
        first.keys("Escape")
        self.assertEqual(first.wait_exit(), 0)
        ed = Editor("haptolt", ["doc.bse"], keep_dir=first.tmp)
        ed.socket += "a"
        self.addCleanup(ed.tmux, "kill-server", check=False)
        return ed.start()

    def resume(self, ed):
        again = Editor("haptolt", [".", "/T"], keep_dir=ed.tmp)
        again.socket += "b"
        self.addCleanup(again.tmux, "kill-server", check=False)
        return again.start()

    def test_undo_after_saving_makes_the_document_differ_again(self):
        ed = self.editor("haptolt", ["doc.bse"], files={"doc.bse": DOC})
        self.write_x(ed)
        ed.keys("F8")
        ed.wait_for(visible_parts(catalogue_message(8))[0].strip())
        saved = ed.read("doc.bse")
        self.assertEqual(saved[514:], CHANGED[514:])
        ed.keys("C-z")
        self.assertTrue(shown(ed, 176, "行編集での書き込み", 1, 1), ed.screen())
        self.assertEqual(self.work(ed)[514:], DOC[514:])
        # The work file differs from the saved document: the question comes; "n" keeps the save.
        ed.keys("Escape")
        ed.wait_for(catalogue_message(9).strip()[:4])
        ed.type("n")
        self.assertEqual(ed.wait_exit(), 0)
        self.assertEqual(ed.read("doc.bse"), saved)
        # A normal end takes the history away with the run.
        self.assertFalse(os.path.exists(self.journal(ed)))

    def test_history_survives_a_kill_and_resume(self):
        ed = self.logged_run()
        self.write_x(ed)
        ed.keys("Down")
        ed.keys("C-Delete")  # CD goes
        ed.keys("Tab")
        self.kill(ed)
        self.assertEqual(self.work(ed)[514:], b"XB\r\nEF\r\n")
        again = self.resume(ed)
        again.keys("C-z")
        self.assertTrue(shown(again, 176, "1行の削除", 1, 2), again.screen())
        self.assertEqual(again.ask_report(), (1, 2, 1))
        again.keys("C-z")
        self.assertTrue(shown(again, 176, "行編集での書き込み", 1, 1), again.screen())
        self.assertEqual(self.work(ed)[514:], DOC[514:])
        again.keys("C-y")
        self.assertEqual(self.work(ed)[514:], CHANGED[514:])
        again.keys("Escape")
        again.wait_for(catalogue_message(9).strip()[:4])
        again.type("y")
        self.assertEqual(again.wait_exit(), 0)
        self.assertEqual(ed.read("doc.bse")[514:], CHANGED[514:])

    def test_a_hang_up_keeps_the_history_for_a_resume(self):
        ed = self.logged_run()
        self.write_x(ed)
        for pid in ed._pids():
            os.kill(int(pid), signal.SIGHUP)
        ed.wait_exit(timeout=10)
        self.assertTrue(os.path.exists(self.journal(ed)))
        again = self.resume(ed)
        again.keys("C-z")
        self.assertTrue(shown(again, 176, "行編集での書き込み", 1, 1), again.screen())
        self.assertEqual(self.work(ed)[514:], DOC[514:])
        again.keys("Escape")  # the document is as saved again: no save question
        self.assertEqual(again.wait_exit(), 0)

    def test_a_damaged_history_is_set_aside_and_never_applied(self):
        ed = self.logged_run()
        self.write_x(ed)
        self.kill(ed)
        with open(self.journal(ed), "r+b") as f:
            data = bytearray(f.read())
            data[-30] ^= 0x55  # a byte of the last step's record
            f.seek(0)
            f.write(data)
        damaged = bytes(data)
        again = self.resume(ed)
        again.wait_for(visible_parts(catalogue_message(180))[0].strip()[:10])
        with open(self.journal(ed) + ".bad", "rb") as f:
            self.assertEqual(f.read(), damaged)
        again.keys("C-z")
        self.assertTrue(shown(again, 178), again.screen())
        self.assertEqual(self.work(ed)[514:], CHANGED[514:])  # the change stays
        again.keys("Escape")
        again.wait_for(catalogue_message(9).strip()[:4])
        again.type("n")
        self.assertEqual(again.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
