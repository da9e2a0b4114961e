#!/usr/bin/env python3
"""Fails when a file spells out again a number that an ID table names.

The settings model's attributes are found by number, and two tables name the
numbers: AttributeId (core/device/GAttributeIds.h), the setting numbers of
the model, and UiStateId (uiext/framework/GUiStateIds.h), the UI extension's own
UI-state numbers. Each number is named there once and used under that name.

A table's numbers are its identifiers: every integer constant of the table
that is an int32_t (an attribute or UI-state ID) or whose name ends in "Id"
(the custom paper IDs). The setting values the table also lists (kDuplexOff,
kNamedPaperSource, ...) are not identifiers and do not count. A number that
both tables, or one table twice, name is reported too.

An ID constant is a constant declared with an integer type (const or
constexpr) outside the tables whose name ends in "Id", or in "Ids" for an
array of IDs: `constexpr int32_t kBookletId = 279;`,
`static constexpr int32_t kLockIds[2] = {0x4000003D, 0x40000040};`. Names
ending in "ClassId" are class numbers (the ClassId table's), and enumerators
are the values of their own type (a language's tags, for one): neither is an
ID constant. Only a value written as a number literal is compared; a constant
initialised with a table's name (`= AttributeId::kDuplex`) repeats no
number. Comments and string literals are ignored. The files are
the sources and headers of the layers core, gfx, ui, uiext and tools; the
tests may spell numbers out as fixtures. A finding reads

    uiext/GFoo.cpp:12: kBookletId = 279 repeats AttributeId::kBookletMode

Usage: check-ids.py [ROOT]   (ROOT defaults to the project root)
"""
import os
import re
import sys

from checktree import run_check

TABLES = {
    "core/device/GAttributeIds.h": "AttributeId",
    "uiext/framework/GUiStateIds.h": "UiStateId",
}
LAYERS = ["core", "gfx", "ui", "uiext", "tools"]

NUMBER = r"(?:0[xX][0-9A-Fa-f]+|\d+)[uUlL]*"
TABLE_ENTRY = re.compile(
    r"inline\s+constexpr\s+(\w+)\s+(k\w+)\s*=\s*(" + NUMBER + r")\s*;")
# The start of a constant's declaration: `static constexpr int32_t `,
# `const DWORD `, ...
DECLARED = (r"\b(?:const|constexpr)\s+(?:(?:static|inline)\s+)*(?:std::)?"
            r"(?:u?int(?:8|16|32|64)_t|int|short|long|unsigned|size_t|DWORD|WORD|LONG|ULONG|UINT)"
            r"\s+")
# `... kNameId = 12;` or `... kNameId{12};`.
SINGLE = re.compile(DECLARED + r"(k\w*Id)\s*(?:=\s*|\{\s*)(" + NUMBER + r")\s*[;}]")
# `... kNameIds[] = {1, 2};` or `... kNameIds[2]{1, 2};`.
ARRAY = re.compile(DECLARED + r"(k\w*Ids)\s*\[[^\]]*\]\s*=?\s*\{([^{}]*)\}")
LITERAL = re.compile(r"(?<![\w.])(" + NUMBER + r")(?![\w.])")


def number(text):
    return int(text.rstrip("uUlL"), 0)


def without_comments(text):
    """`text` with comments and string and character literals blanked, line
    breaks kept, so that offsets still give line numbers."""
    def blank(match):
        return re.sub(r"[^\n]", " ", match.group(0))
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                         re.S)
    return pattern.sub(blank, text)


def read_tables(root, problems):
    """Number -> the qualified name that names it."""
    names = {}
    for path, namespace in TABLES.items():
        text = without_comments(open(os.path.join(root, path), encoding="utf-8").read())
        for match in TABLE_ENTRY.finditer(text):
            kind, name, value = match.groups()
            if kind != "int32_t" and not name.endswith("Id"):
                continue
            qualified = f"{namespace}::{name}"
            line = text.count("\n", 0, match.start()) + 1
            if number(value) in names:
                problems.append(f"{path}:{line}: {name} = {value} is named already as "
                                f"{names[number(value)]}")
                continue
            names[number(value)] = qualified
    return names


def check_file(path, text, names, problems):
    def report(offset, name, value):
        if number(value) in names:
            line = text.count("\n", 0, offset) + 1
            problems.append(f"{path}:{line}: {name} = {value} repeats {names[number(value)]}")

    for match in SINGLE.finditer(text):
        if not match.group(1).endswith("ClassId"):
            report(match.start(), match.group(1), match.group(2))
    for match in ARRAY.finditer(text):
        for literal in LITERAL.finditer(match.group(2)):
            report(match.start(2) + literal.start(), match.group(1), literal.group(1))


def check(root):
    problems = []
    names = read_tables(root, problems)
    for top in LAYERS:
        for folder, subfolders, files in os.walk(os.path.join(root, top)):
            subfolders.sort()
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                if path in TABLES:
                    continue
                text = open(os.path.join(folder, name), encoding="utf-8").read()
                check_file(path, without_comments(text), names, problems)
    return problems


def main():
    return run_check("check-ids", check,
                     "ID constant(s) spell out a number a table names; use the name in "
                     "core/device/GAttributeIds.h or uiext/framework/GUiStateIds.h")


if __name__ == "__main__":
    sys.exit(main())
