"""Dependencies between the source folders run one way: a folder includes only itself and the
folders listed for it. Prints every include that runs the wrong way. The build enforces the same
order through the include path of each layer's library; this check also covers the tools and
names every wrong include at once."""

import os
import re
import sys

BELOW_CONTEXT = {"common", "platform", "document", "translate", "braille"}

ALLOWED = {
    "common": {"common"},
    "platform": {"common", "platform"},
    "document": {"common", "platform", "document"},
    "translate": {"common", "platform", "translate"},
    "braille": {"common", "platform", "braille"},
    "context": BELOW_CONTEXT | {"context"},
    "screens": BELOW_CONTEXT | {"context", "screens"},
    "app": BELOW_CONTEXT | {"context", "screens", "app"},
}

# The tools share the file formats and the platform with the editors, never the editors
# themselves; their own headers are included without a folder.
TOOLS_ALLOWED = BELOW_CONTEXT

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/')


def wrong_includes(root, allowed, base):
    wrong = []
    for dirpath, _, names in os.walk(root):
        for name in sorted(names):
            if not name.endswith((".cc", ".hh")):
                continue
            path = os.path.join(dirpath, name)
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m and m.group(1) not in allowed:
                        wrong.append(f"{os.path.relpath(path, base)}:{number}: {line.strip()}")
    return wrong


def main(src):
    base = os.path.dirname(os.path.abspath(src))
    wrong = []
    for folder, allowed in ALLOWED.items():
        wrong += wrong_includes(os.path.join(src, folder), allowed, base)
    tools = os.path.join(base, "tools")
    if os.path.isdir(tools):
        wrong += wrong_includes(tools, TOOLS_ALLOWED, base)
    for w in wrong:
        print(w)
    unknown = sorted(set(os.listdir(src)) - set(ALLOWED))
    for u in unknown:
        print(f"{u}: a folder without a place in the layers")
    return 1 if wrong or unknown else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
