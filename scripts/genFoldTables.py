#!/usr/bin/env python3
"""Writes source/lib/utils/foldTables.inc: the case folding of the six ranges in which names fold.

The fold of a unit is its Unicode full case folding (Python's str.casefold), restricted to these
ranges; every unit outside them folds to itself. Run from the repository root.
"""
import sys
import unicodedata

RANGES = [  # first, last, entry width in units
    (0x0041, 0x0232, 2),
    (0x1E00, 0x1E9B, 2),
    (0x2160, 0x216F, 1),
    (0x24B6, 0x24CF, 1),
    (0xFB00, 0xFB06, 3),
    (0xFF21, 0xFF3A, 1),
]

def fold(unit):
    return [ord(c) for c in chr(unit).casefold()]

def main():
    out = ["// Written by scripts/genFoldTables.py from Unicode %s case folding. Do not edit." % unicodedata.unidata_version, ""]
    changed = multi = 0
    for index, (first, last, width) in enumerate(RANGES):
        out.append("constexpr char16_t kFold%d[][%d] = {" % (index, width))
        for unit in range(first, last + 1):
            f = fold(unit)
            if len(f) > width:
                sys.exit("U+%04X folds to %d units, more than the entry width %d" % (unit, len(f), width))
            if f != [unit]:
                changed += 1
                multi += len(f) > 1
            entry = f + [0] * (width - len(f))
            out.append("    {%s}," % ", ".join("0x%04X" % u for u in entry))
        out.append("};")
        out.append("")
    out.append("constexpr tFoldRange kFoldRanges[] = {")
    for index, (first, last, width) in enumerate(RANGES):
        out.append("    {0x%04X, 0x%04X, %d, &kFold%d[0][0]}," % (first, last, width, index))
    out.append("};")
    out.append("// %d units change, %d of them to several units." % (changed, multi))
    open("source/lib/utils/foldTables.inc", "w").write("\n".join(out) + "\n")
    print("%d units change, %d of them to several units" % (changed, multi))

main()
