#!/usr/bin/env python3
"""The user's guide explains every answer the program can give: each "h#"
message in app/messages.h, and any text passed to S_Comment directly, must
appear in docs/guide-ja.txt in 「」. The guide itself: text the Windows
Notepad shows as it is (no tab, no character outside the BMP, lines short
enough to read without wrapping).

    guide_test.py SOURCE_DIR
"""
import os
import re
import sys


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    guide = open(os.path.join(root, "docs", "guide-ja.txt"), encoding="utf-8").read()
    messages = set(re.findall(r'u"([^"]+)"', open(os.path.join(root, "app", "messages.h"),
                                                   encoding="utf-8").read()))
    for folder, _, files in os.walk(os.path.join(root, "app")):
        for name in files:
            if name.endswith((".cpp", ".h")):
                text = open(os.path.join(folder, name), encoding="utf-8").read()
                messages |= set(re.findall(r'S_Comment\(\s*u"([^"]+)"', text))
    faults = [f"the guide does not explain 「{m}」" for m in sorted(messages) if f"「{m}」" not in guide]
    if len(messages) < 6:
        faults.append(f"only {len(messages)} messages found: the sources moved?")
    for number, line in enumerate(guide.split("\n"), 1):
        if "\t" in line or any(ord(c) > 0xFFFF for c in line):
            faults.append(f"line {number}: a tab or a character Notepad may not show")
        width = sum(2 if ord(c) > 0x7F else 1 for c in line)
        if width > 80:
            faults.append(f"line {number} is {width} columns wide")
    for f in faults:
        print(f)
    if not faults:
        print(f"the guide explains all {len(messages)} messages")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
