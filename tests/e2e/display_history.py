"""What the two scripted displays (devsim and the braille server's virtual driver) share: the
history of what they showed, a mark in it, and a wait for a state after a mark."""

import time

from harness import TIMEOUT


class DisplayHistory:
    """Mixed into a display driver that keeps `self.shown` and fills it in `_collect(wait)`."""

    # How the failure of a wait names the last states, and how many it lists.
    LAST_LABEL = "last states"
    LAST_COUNT = 5

    def mark(self):
        """A point in the display's history; wait_for looks only at what comes after it."""
        self._collect()
        return len(self.shown)

    def wait_for(self, what, since=0, timeout=TIMEOUT):
        """The first display state after `since` for which what(state) holds."""
        deadline = time.time() + timeout
        checked = since
        while time.time() < deadline:
            self._collect(0.05)
            for s in self.shown[checked:]:
                if what(s):
                    return s
            checked = max(checked, len(self.shown))
        raise AssertionError("the display never showed it; %s: %r"
                             % (self.LAST_LABEL, self.shown[-self.LAST_COUNT:]))
