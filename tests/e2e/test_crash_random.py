"""A randomized crash test of the real editor: random edits, undos and redos, a SIGKILL at a
random moment (often inside a key's work), then ". /T". The resumed document must be a state the
document had (or the one the key in flight was making), and every undo and redo after the
resume must give the states of the recorded history, in order.

CI runs it for a short fixed time. The longer run (see docs/robustness.md):
    HAPTO_CRASH_SECONDS=600 HAPTO_CRASH_WORKERS=4 python3 -m unittest -v test_crash_random
HAPTO_CRASH_SEED fixes the random choices; the seed of every round is printed on a failure."""

import os
import random
import signal
import threading
import time
import unittest

from harness import Editor, HEADER_NEW, catalogue_message, visible_parts

SECONDS = float(os.environ.get("HAPTO_CRASH_SECONDS", "25"))
WORKERS = int(os.environ.get("HAPTO_CRASH_WORKERS", "2"))
SEED = int(os.environ.get("HAPTO_CRASH_SEED", str(int(time.time()))))
LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"


def start_doc(rng):
    lines = [("".join(rng.choice(LETTERS) for _ in range(rng.randint(2, 6)))).encode()
             for _ in range(rng.randint(6, 14))]
    return HEADER_NEW + b"".join(l + b"\r\n" for l in lines)


def body_lines(work):
    return work[514:].split(b"\r\n")


class Model:
    """The history as the editor should keep it: the current state and the two stacks."""

    def __init__(self, state):
        self.cur, self.undo, self.redo = state, [], []

    def changed(self, state):
        if state != self.cur:
            self.undo.append(self.cur)
            self.redo = []
            self.cur = state

    def take_back(self, redo):
        src, dst = (self.redo, self.undo) if redo else (self.undo, self.redo)
        if src:
            dst.append(self.cur)
            self.cur = src.pop()


def letters(rng):
    return ["=" + rng.choice(LETTERS) for _ in range(rng.randint(1, 3))]


def random_action(rng):
    r = rng.random()
    if r < 0.2:
        return ("write", ["Tab"] + letters(rng) + ["Tab"])
    # Insert mode (Ins, and Ins again before the way out): the line comes back longer, and the
    # rest of the document moves in place; with Down, the first line is kept at the line change.
    if r < 0.3:
        return ("write", ["Tab", "IC"] + letters(rng) + ["IC", "Tab"])
    if r < 0.38:
        return ("write two", ["Tab", "IC"] + letters(rng) + ["Down"] + letters(rng) +
                ["IC", "Tab"])
    if r < 0.43:
        return ("join", ["Tab", "End", "Delete", "Tab"])  # the next line joins on: it shrinks
    if r < 0.5:
        return ("delete", ["C-Delete", "Tab"])  # the line goes; the line editor opens
    if r < 0.7:
        return ("move", [rng.choice(["Down", "Up", "Down", "Home"])])
    if r < 0.85:
        return ("undo", ["C-z"])
    return ("redo", ["C-y"])


def send(ed, key):
    if key.startswith("="):
        ed.tmux("send-keys", "-t", "e2e", "-l", key[1:])
    else:
        ed.tmux("send-keys", "-t", "e2e", key)


def plausible_change(before, after, kind):
    """Whether after is what a write in the line editor or a line deletion could make of
    before: one line changed in place, or one line gone."""
    a, b = body_lines(before), body_lines(after)
    if after[:514] != before[:514]:
        return False
    if kind == "write":
        return len(a) == len(b) and sum(x != y for x, y in zip(a, b)) == 1
    if kind == "write two":
        changed = [i for i, (x, y) in enumerate(zip(a, b)) if x != y]
        return len(a) == len(b) and 1 <= len(changed) <= 2 and changed[-1] - changed[0] <= 1
    if kind == "join":
        return len(b) == len(a) - 1 and any(a[:i] + [a[i] + a[i + 1]] + a[i + 2:] == b
                                            for i in range(len(a) - 1))
    if kind == "delete":
        return len(b) == len(a) - 1 and any(a[:i] + a[i + 1:] == b for i in range(len(a)))
    return False


class Round:
    def __init__(self, seed):
        self.seed = seed
        self.rng = random.Random(seed)

    def work(self, ed):
        return ed.read(os.path.join("bin", "HAPTO.tnj"))

    def run(self):
        rng = self.rng
        doc = start_doc(rng)
        ed = Editor("haptolt", ["doc.bse"], files={"doc.bse": doc})
        again = None
        try:
            ed.start()
            model = Model(self.work(ed))
            for _ in range(rng.randint(0, 8)):
                kind, keys = random_action(rng)
                for k in keys:
                    # One at a time: a key typed ahead of a screen change may be dropped.
                    send(ed, k)
                    ed.wait_idle()
                state = self.work(ed)
                if kind in ("undo", "redo"):
                    model.take_back(kind == "redo")
                    assert state == model.cur, "undo/redo before any kill went wrong"
                else:
                    model.changed(state)
            # The key in flight, and the kill inside it or soon after.
            kind, keys = random_action(rng)
            pids = [int(p) for p in ed._pids()]
            last = rng.randrange(len(keys))  # the key the kill comes in or after
            for k in keys[:last]:
                send(ed, k)
                ed.wait_idle()
            send(ed, keys[last])
            time.sleep(rng.choice([0, 0, 0.001, 0.003, 0.008, 0.02, 0.05]))
            for pid in pids:
                os.kill(pid, signal.SIGKILL)
            ed.wait_exit(timeout=10)
            again = Editor("haptolt", [".", "/T"], keep_dir=ed.tmp)
            again.socket += "r"
            again.start()
            again.wait_for("doc.bse")
            self.check_resumed(again, model, kind)
            again.keys("Escape")
            again.wait_idle()
            if not again.dead():
                again.type("n")
            again.wait_exit()
        finally:
            if again is not None:
                again.tmux("kill-server", check=False)
            ed.close()

    def check_resumed(self, ed, model, kind):
        w = self.work(ed)
        # Which histories explain the document as resumed.
        explanations = []
        if w == model.cur:
            explanations.append((model.undo, model.redo))
        if kind == "undo" and model.undo and w == model.undo[-1]:
            explanations.append((model.undo[:-1], model.redo + [model.cur]))
        if kind == "redo" and model.redo and w == model.redo[-1]:
            explanations.append((model.undo + [model.cur], model.redo[:-1]))
        if kind in ("write", "write two", "join", "delete") and plausible_change(model.cur, w,
                                                                                kind):
            explanations.append((model.undo + [model.cur], []))
        assert explanations, "the resumed document is no state the document had (%s in flight)" % kind
        set_aside = all(part.strip() in ed.screen()
                        for part in visible_parts(catalogue_message(180)))
        # Every undo, then every redo, in order.
        undone = []
        for _ in range(12):
            ed.keys("C-z")
            now = self.work(ed)
            if now == (undone[-1] if undone else w):
                break
            undone.append(now)
        redone = []
        for _ in range(len(undone)):
            ed.keys("C-y")
            redone.append(self.work(ed))
        if set_aside:
            assert undone == [], "a history set aside was applied"
            return
        fits = False
        for undo_stack, _ in explanations:
            want = list(reversed(undo_stack))[:len(undone)]
            back = list(reversed(undone[:-1])) + [w] if undone else []
            if undone == want and redone == back and (len(undone) == 12 or
                                                      len(undone) == len(undo_stack)):
                fits = True
        assert fits, "undo and redo after the resume left the recorded history"


class RandomCrashes(unittest.TestCase):
    def test_random_kills_lose_nothing_and_invent_nothing(self):
        master = random.Random(SEED)
        deadline = time.monotonic() + SECONDS
        failures, kills = [], [0]
        lock = threading.Lock()

        def worker():
            while time.monotonic() < deadline:
                with lock:
                    seed = master.randrange(1 << 30)
                try:
                    Round(seed).run()
                    with lock:
                        kills[0] += 1
                except AssertionError as e:
                    with lock:
                        failures.append("round seed %d: %s" % (seed, e))

        threads = [threading.Thread(target=worker) for _ in range(WORKERS)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        print("\n%d kills passed (seed %d, %d failed)" % (kills[0], SEED, len(failures)))
        self.assertEqual(failures, [])
        self.assertGreater(kills[0], 0)


if __name__ == "__main__":
    unittest.main()
