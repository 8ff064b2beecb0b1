#!/usr/bin/env python3
"""Writes the sound table as a C++ header, so the game takes each recording's kind,
whether it is positioned and, for speech, its words from recordings.tsv instead of
stating them again.

    table_header.py TSV HEADER

The table is read by the recordings generator's own reader, so both refuse the same
rows.
"""

import os
import sys

sys.dont_write_bytecode = True  # no cache folder in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from generate import read_table  # noqa: E402

KIND_NAMES = {"speech": "Speech", "effect": "Effect", "music": "Music"}


def cpp_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def header_text(rows):
    lines = [
        "// Made by recordings/table_header.py from recordings/recordings.tsv; edit the table, not this file.",
        "#pragma once",
        "",
        "#include <string_view>",
        "",
        "namespace recordings {",
        "",
        "enum class Kind { Speech, Effect, Music };",
        "",
        "struct Recording {",
        "    std::string_view name;",
        "    Kind kind;",
        "    bool positioned;  // played from a place on the field rather than straight to the ears",
        "    std::string_view words;  // what a speech recording says; empty for effects and music",
        "};",
        "",
        "inline constexpr Recording kRecordings[] = {",
    ]
    for name, kind, space, source, _line in rows:
        words = source if kind == "speech" else ""
        lines.append("    {%s, Kind::%s, %s, %s}," % (cpp_string(name), KIND_NAMES[kind],
                                                      "true" if space == "3d" else "false", cpp_string(words)))
    lines += ["};", "", "}  // namespace recordings", ""]
    return "\n".join(lines)


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: table_header.py TSV HEADER")
    text = header_text(read_table(sys.argv[1]))
    target = sys.argv[2]
    # Written beside the target and renamed, so a stopped build never leaves half a header.
    os.makedirs(os.path.dirname(target) or ".", exist_ok=True)
    with open(target + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(target + ".tmp", target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
