#!/usr/bin/env python3
"""Runs the matrix demo and checks what it prints against the topology, worked out by hand.

Relay kr<row>c<column> is relay 4 * row + column; a bank holds 8 relays, two bits each from bit 0
(01 closes a non-latching relay, 00 opens it, 11 leaves it alone), and the bank number sits in
bits 16 to 22. So r0 to r1 through c3 closes relays 3 and 7 of bank 0: 0x00007F7F; the scan closes
relay 8 (kr2c0, bank 1): 0x0001FFFD, then opens it and closes relay 9 (kr2c1): 0x0001FFF4.

In the second scene each carrier's device has one card whose relay k1_0 joins com1_0 to no1_0 and
takes analog-bus line 3, owned by com1_0. The carriers are joined, so they share the line: once the
left device holds it alone, the right device's connect is refused with -201352 (the line is held
exclusively), its items name com1_0 and line 3, and nothing reaches the right card.
"""
import subprocess
import sys


def grid(rows):
    """The demo's grid of closed relays: rows maps a row to the columns closed in it."""
    lines = ["  closed relays:", "        c0 c1 c2 c3"]
    for row in range(4):
        marks = ["X" if column in rows.get(row, ()) else "." for column in range(4)]
        lines.append(f"    r{row}   " + "  ".join(marks))
    return "\n".join(lines)


def section(output, title):
    """The lines of one step: from its title to the next blank line; empty when it is missing."""
    start = output.find("\n" + title + "\n")
    if start < 0:
        return ""
    end = output.find("\n\n", start + 1)
    return output[start:end if end >= 0 else len(output)]


def main():
    result = subprocess.run([sys.argv[1]], capture_output=True, text=True, timeout=120)
    output = result.stdout
    failures = []

    def expect(condition, what):
        if not condition:
            failures.append(what)

    expect(result.returncode == 0, f"the demo exits with {result.returncode}: {result.stderr}")
    expect("DllInitialize: 0x00000000" in output, "the module loads")

    route = grid({0: [3], 1: [3]})
    connect = section(output, "connect r0 to r1")
    expect("find path): r0 -> c3 -> r1\n" in connect, "r0 reaches r1 through the routing column c3")
    expect("  status: 0\n" in connect, "the connect succeeds")
    expect("words on the bus: 0x00007F7F\n" in connect, "one bank word closes relays 3 and 7")
    expect(route in connect, "after the connect only kr0c3 and kr1c3 are closed")

    refused = section(output, "connect r2 to r3")
    expect("find path): none\n" in refused, "no route is offered while c3 is taken")
    expect("  status: -200180\n" in refused, "the connect is refused: no free route")
    expect("report item 80 (channel pair): r2, r3\n" in refused, "the report names the pair")
    expect("words on the bus: none\n" in refused, "nothing reaches the module")
    expect(route in refused, "the refused connect moves no relay")

    scan = section(output, "scan r2 over c0 and c1")
    words = next((line for line in scan.splitlines() if "words loaded into the FIFO" in line), "")
    fifo = words.split(": ")[-1].split()
    expect(fifo[0::2][:2] == ["0x0001FFFD", "0x0001FFF4"] and fifo[1:2] != [] and fifo[1].startswith("0x2C"),
           f"the FIFO gets the scan's two bank words with the trigger wait (kind 0x2C) between: {words}")
    started, _, triggered = scan.partition("software trigger (supervisor control")
    expect(grid({0: [3], 1: [3], 2: [0]}) in started, "the scan closes kr2c0 and waits; r0 to r1 stays")
    expect(grid({0: [3], 1: [3], 2: [1]}) in triggered, "the trigger moves r2 from c0 to c1")
    expect("is-done events: 1\n" in triggered, "the scan posts one is-done event")
    expect(scan.rstrip().endswith("status: 0"), "the scan ends and gives everything back")

    held = section(output, "left device: connect com1_0 to no1_0")
    expect("find path): com1_0 -> no1_0\n" in held, "the left device's route is its own relay")
    expect("  status: 0\n" in held and "relay k1_0 of slot 2: closed" in held, "the left device closes its relay")
    other = section(output, "right device: connect com1_0 to no1_0")
    expect("  status: -201352\n" in other, "the right device is refused the line that the left one holds")
    expect("report item 0 (channel): com1_0\n" in other, "the refusal names the channel")
    expect("report item 401 (analog-bus line): 3\n" in other, "the refusal names line 3")
    expect("words run by the card's thread: none\n" in other and "relay k1_0 of slot 3: open" in other,
           "nothing reaches the right card")

    expect(output.rstrip().endswith("still held: 0 kernel blocks, 0 buses"), "nothing is held after the unload")

    for failure in failures:
        print("FAILED:", failure)
    if failures:
        print("\n--- the demo printed ---\n" + output)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
