#!/usr/bin/env python3
"""Writes the status-code tables of docs/requests.md from source/status/codes.h.

The tables go between the two marker lines of the document; the rest of it is left alone. Each
group of codes.h (a comment line that opens a block) becomes one table, and a code's meaning is its
comment, or the comment lines just above it, or else the words of its name. With --check, nothing is written and the exit status
says whether the document is current. Run from the repository root.
"""
import re
import sys

CODES = "source/status/codes.h"
DOC = "docs/requests.md"
BEGIN = "<!-- status codes: written by scripts/genStatusCodes.py -->"
END = "<!-- end of status codes -->"

DEFINITION = re.compile(r"inline constexpr i32 (kStatus\w+) =\s*([-\w]+);\s*(?://\s*(.*))?$")


def statements(lines):
    """Yields (comments above, whether a blank line came before them, definition), continuation lines joined."""
    comments, afterBlank, pending = [], True, None
    for raw in lines:
        line = raw.strip()
        if pending is not None:
            pending += " " + line
            if ";" in line:
                yield comments, afterBlank, pending
                comments, afterBlank, pending = [], False, None
        elif not line:
            comments, afterBlank = [], True
        elif line.startswith("//"):
            comments.append(line[2:].strip())
        elif line.startswith("inline constexpr i32 kStatus"):
            if ";" not in line:
                pending = line
                continue
            yield comments, afterBlank, line
            comments, afterBlank = [], False
        else:
            comments, afterBlank = [], False


def groups():
    """The groups of codes.h in order: (heading, [(value, name, meaning)])."""
    with open(CODES, encoding="utf-8") as f:
        lines = f.read().splitlines()
    found, values = [], {}
    for comments, afterBlank, statement in statements(lines):
        match = DEFINITION.match(re.sub(r"\s+", " ", statement))
        if not match:
            sys.exit("cannot read: " + statement)
        name, value, note = match.groups()
        # A group opens with a comment line of its own after a blank line, such as "Switch-driver errors."
        if afterBlank and comments:
            found.append((comments[0], []))
            comments = comments[1:]
        if not found:
            sys.exit("%s comes before the first group" % name)
        meaning = note or " ".join(comments) or words(name)
        if value in values:  # an alias names the code it shares
            meaning = "the same code as `%s`; %s" % (value, meaning)
            value = values[value]
        values[name] = value
        found[-1][1].append((value, name, meaning))
    return found


def words(name):
    """The meaning that a code without a comment has in its name: kStatusNoFreeRoute, "no free route"."""
    parts = re.findall(r"[A-Z0-9]+(?![a-z])|[A-Z][a-z]*|[0-9]+", name[len("kStatus"):])
    return " ".join(p if p.isupper() and len(p) > 1 else p.lower() for p in parts)


def render():
    out = [BEGIN]
    for heading, rows in groups():
        out += ["", "### " + heading.rstrip("."), "", "| code | name | meaning |", "|---:|---|---|"]
        out += ["| %s | `%s` | %s |" % (value, name, meaning) for value, name, meaning in rows]
    out += ["", END]
    return "\n".join(out)


def main():
    with open(DOC, encoding="utf-8") as f:
        doc = f.read()
    if BEGIN not in doc or END not in doc:
        sys.exit("%s lacks the status-code markers" % DOC)
    head, rest = doc.split(BEGIN, 1)
    tail = rest.split(END, 1)[1]
    current = head + render() + tail
    if "--check" in sys.argv[1:]:
        if current != doc:
            sys.exit("%s is not current: run scripts/genStatusCodes.py" % DOC)
        return
    with open(DOC, "w", encoding="utf-8") as f:
        f.write(current)


if __name__ == "__main__":
    main()
