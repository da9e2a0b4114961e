#!/usr/bin/env python3
"""Runs scripts/check-ids.py on small planted trees: an ID constant that
spells out a number of either table fails with the place and the table's
name, as a single constant, a class member or an element of an array of IDs;
what is not an ID constant (a class number, an enumerator, a setting value of
the table, an alias of a table name, a comment, a test) passes; a number the
tables name twice fails; and the project's own tree passes."""
import os

import planted
from planted import expect, plant, run

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "check-ids.py")

TABLES = {
    "core/device/GAttributeIds.h":
        "namespace AttributeId {\n"
        "inline constexpr int32_t kBookletMode = 279;  // booklet\n"
        "inline constexpr int16_t kDuplexOff = 0;\n"
        "inline constexpr int16_t kLargestCustomPaperId = 17384;\n"
        "}\n",
    "uiext/framework/GUiStateIds.h":
        "namespace UiStateId {\n"
        "inline constexpr int32_t kReadOnlyLock = 0x40000049;\n"
        "}\n",
}


def check(files, reported, message):
    """Plants `files` beside the tables and runs the check: it passes
    silently when `reported` is empty, else fails naming each line of
    `reported` and nothing else."""
    planted.check(SCRIPT, {**TABLES, **files}, reported, message, only_reported=True)


# (files, the findings, what the case shows)
CASES = [
    ({"uiext/GFoo.cpp": "namespace {\nconstexpr int32_t kBookletId = 279;\n}\n"},
     ["uiext/GFoo.cpp:2: kBookletId = 279 repeats AttributeId::kBookletMode"],
     "a file-local constant repeating a setting number fails"),
    ({"uiext/GFoo.h": "class GFoo {\n static constexpr int32_t kLockId = 0x40000049;\n};\n"},
     ["uiext/GFoo.h:2: kLockId = 0x40000049 repeats UiStateId::kReadOnlyLock"],
     "a class member repeating a UI-state number fails"),
    ({"core/device/GFoo.cpp": "const int32_t kLimitId{17384};\n"},
     ["core/device/GFoo.cpp:1: kLimitId = 17384 repeats AttributeId::kLargestCustomPaperId"],
     "a paper ID of the table counts, in a braced initialiser too"),
    ({"tools/zrx/GFoo.cpp": "constexpr int32_t kWatchedIds[] = {12,\n    0x40000049, 279u};\n"},
     ["tools/zrx/GFoo.cpp:2: kWatchedIds = 0x40000049 repeats UiStateId::kReadOnlyLock",
      "tools/zrx/GFoo.cpp:2: kWatchedIds = 279u repeats AttributeId::kBookletMode"],
     "each element of an array of IDs is compared, on its own line"),
    ({"gfx/winnt/GFoo.cpp":
          "constexpr int32_t kBookletId = AttributeId::kBookletMode;\n"  # an alias
          "constexpr int32_t kPaperId = 0;\n"                            # a setting value
          "constexpr uint16_t kEndPageClassId = 279;\n"                  # a class number
          "enum Tag : uint8_t { kXLAttributeId = 279 };\n"               # an enumerator
          "constexpr int32_t kBooklet = 279;\n"                          # not named ...Id
          "// constexpr int32_t kBookletId = 279;\n"
          'const char* kText = "constexpr int32_t kBookletId = 279;";\n'
          "constexpr int32_t kOtherId = 2790;\n",
      "tests/uiext/GFooTest.cpp": "constexpr int32_t kBookletId = 279;\n"},
     [], "what is not an ID constant, and the tests, pass"),
]
for files, reported, message in CASES:
    check(files, reported, message)

twice = dict(TABLES)
twice["uiext/framework/GUiStateIds.h"] = ("namespace UiStateId {\n"
                                "inline constexpr int32_t kFinishingLock = 279;\n}\n")
code, out = run(SCRIPT, plant(twice))
expect(code == 1 and "uiext/framework/GUiStateIds.h:2: kFinishingLock = 279 is named already as "
       "AttributeId::kBookletMode" in out, f"a number named twice fails (got {code}: {out!r})")

code, out = run(SCRIPT, os.path.join(os.path.dirname(SCRIPT), ".."))
expect(code == 0 and out == "", f"the project's tree passes (got {code}: {out!r})")
print("check-ids: all cases passed")
