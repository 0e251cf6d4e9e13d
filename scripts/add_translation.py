#!/usr/bin/env python3
"""Adds or replaces translation texts, keeping each file sorted with one key per line.

usage: scripts/add_translation.py KEY "English" "Pashto" "Dari" [KEY en ps fa ...]
"""
import json
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "translations")


def main(argv):
    args = argv[1:]
    if not args or len(args) % 4:
        sys.exit(__doc__)
    for i, lang in enumerate(("en", "ps", "fa")):
        path = os.path.join(ROOT, lang + ".json")
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        for k in range(0, len(args), 4):
            data[args[k]] = args[k + 1 + i]
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(json.dumps(dict(sorted(data.items())), ensure_ascii=False, indent=2))
            f.write("\n")


if __name__ == "__main__":
    main(sys.argv)
