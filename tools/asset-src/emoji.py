#!/usr/bin/env python3
"""Writes assets/json/emoji.json, the emoji picker's list, from unicode-data's emoji-test.txt.

Only fully-qualified entries are kept, by group in the file's order. Skin-tone variants are left
out: each of them would repeat its base emoji five times in the grid. The app reads only the
committed JSON, never unicode-data.

  python3 tools/asset-src/emoji.py [/usr/share/unicode/emoji/emoji-test.txt]
"""
import json
import os
import sys

TONES = {0x1F3FB, 0x1F3FC, 0x1F3FD, 0x1F3FE, 0x1F3FF}
# The tab icon of each group; the group's first emoji otherwise.
ICONS = {
    "Smileys & Emotion": "\U0001F600",
    "People & Body": "\U0001F44B",
    "Animals & Nature": "\U0001F43B",
    "Food & Drink": "\U0001F354",
    "Travel & Places": "\U0001F697",
    "Activities": "\u26BD",
    "Objects": "\U0001F4A1",
    "Symbols": "\u2764\uFE0F",
    "Flags": "\U0001F3C1",
}


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode/emoji/emoji-test.txt"
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "json", "emoji.json")
    groups = []
    version = ""
    with open(src, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("# Version:"):
                version = line.split(":", 1)[1].strip()
            if line.startswith("# group:"):
                groups.append({"name": line.split(":", 1)[1].strip(), "emoji": []})
                continue
            if not line or line.startswith("#") or not groups:
                continue
            codes, rest = line.split(";", 1)
            status, comment = rest.split("#", 1)
            if status.strip() != "fully-qualified":
                continue
            points = [int(c, 16) for c in codes.split()]
            if TONES.intersection(points):
                continue
            # The comment reads "<emoji> E<version> <name>".
            name = comment.strip().split(" ", 2)[2]
            groups[-1]["emoji"].append(["".join(map(chr, points)), name])
    groups = [g for g in groups if g["emoji"]]
    for g in groups:
        g["icon"] = ICONS.get(g["name"], g["emoji"][0][0])
    doc = {"version": version,
           "groups": [{"name": g["name"], "icon": g["icon"], "emoji": g["emoji"]} for g in groups]}
    with open(out, "w", encoding="utf-8") as f:
        json.dump(doc, f, ensure_ascii=False, separators=(",", ":"))
        f.write("\n")


if __name__ == "__main__":
    main()
