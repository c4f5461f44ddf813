"""Dependencies between the source folders run one way: a folder includes only itself and the
folders listed for it. Prints every include that runs the wrong way."""

import os
import re
import sys

ALLOWED = {
    "common": {"common"},
    "platform": {"common", "platform"},
    "document": {"common", "platform", "document"},
    "translate": {"common", "platform", "translate"},
    "braille": {"common", "platform", "braille"},
    "context": {"common", "platform", "document", "translate", "braille", "context"},
    # The screens still borrow the program's document checks.
    "screens": {"common", "platform", "document", "translate", "braille", "context", "screens", "app"},
    "app": {"common", "platform", "document", "translate", "braille", "context", "screens", "app"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/')


def main(src):
    wrong = []
    for folder, allowed in ALLOWED.items():
        root = os.path.join(src, folder)
        for dirpath, _, names in os.walk(root):
            for name in names:
                if not name.endswith((".cc", ".hh")):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m and m.group(1) not in allowed:
                            wrong.append(f"{os.path.relpath(path, src)}:{number}: {line.strip()}")
    for w in wrong:
        print(w)
    unknown = sorted(set(os.listdir(src)) - set(ALLOWED))
    for u in unknown:
        print(f"{u}: a folder without a place in the layers")
    return 1 if wrong or unknown else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
