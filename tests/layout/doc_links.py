#!/usr/bin/env python3
"""Fails on a relative link in the README or docs/ that leads to no file.

The reference lives in docs/ and is reached from the README, so a page moved or renamed must not
leave a reader at a dead end. Links to the web and to anchors within a page are not checked.
"""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
# [text](target) and ![alt](target); a title after the target ("...") is allowed.
LINK = re.compile(r'!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\)')


def pages():
    yield os.path.join(ROOT, "README.md")
    for folder, _, names in os.walk(os.path.join(ROOT, "docs")):
        for name in sorted(names):
            if name.endswith(".md"):
                yield os.path.join(folder, name)


def dead_links(page):
    with open(page, encoding="utf-8") as f:
        text = f.read()
    # Code spans and blocks hold examples, not links.
    text = re.sub(r"```.*?```", "", text, flags=re.S)
    text = re.sub(r"`[^`\n]*`", "", text)
    for target in LINK.findall(text):
        if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I) or target.startswith("#"):
            continue
        path = target.split("#", 1)[0]
        if not os.path.exists(os.path.normpath(os.path.join(os.path.dirname(page), path))):
            yield target


def main():
    dead = [(os.path.relpath(page, ROOT), target) for page in pages() for target in dead_links(page)]
    for page, target in dead:
        print(f"{page}: link to {target} leads to no file")
    checked = sum(1 for _ in pages())
    print(f"{checked} pages checked, {len(dead)} dead links")
    return 1 if dead else 0


if __name__ == "__main__":
    sys.exit(main())
