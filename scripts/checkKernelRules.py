#!/usr/bin/env python3
"""Checks the kernel rules on a release libqvkork.so and on the include graph of source/.

1. The library imports only the stand-in's symbols, mem*/str* and compiler support.
2. It has no C++ dynamic initialisers or namespace-scope destructors.
3. A folder of source/ includes only folders listed below it in the house plan, and platform/.
"""
import os
import re
import subprocess
import sys

# Top-level folders of source/, from the top of the house down.
HOUSE = ["package", "switchDriver", "supervisors", "carrier", "topography", "hwPrimitives", "registers",
         "command", "caps", "pathManager", "registry", "connectionState", "interfaces", "parser", "lib",
         "utility", "status"]
COMPILER_SUPPORT = {"__cxa_pure_virtual", "__stack_chk_fail", "__cxa_finalize", "__gmon_start__",
                    "_ITM_registerTMCloneTable", "_ITM_deregisterTMCloneTable", "__cxa_deleted_virtual"}


def symbols(library, *flags):
    out = subprocess.run(["nm", "-D", *flags, library], check=True, capture_output=True, text=True).stdout
    return {line.split()[-1].split("@")[0] for line in out.splitlines() if line.strip()}


def check_imports(driver, platform):
    provided = symbols(platform, "--defined-only")
    bad = []
    for name in sorted(symbols(driver, "--undefined-only")):
        if name in provided or name in COMPILER_SUPPORT or re.match(r"^(mem|str)[a-z]*$", name):
            continue
        bad.append(name)
    return ["imports %s" % name for name in bad]


def check_initialisers(driver):
    out = subprocess.run(["nm", "-C", driver], check=True, capture_output=True, text=True).stdout
    found = [line for line in out.splitlines() if "_GLOBAL__sub_I" in line or "__static_initialization" in line]
    imports = symbols(driver, "--undefined-only")
    problems = ["dynamic initialiser %s" % line.split()[-1] for line in found]
    if "__cxa_atexit" in imports:
        problems.append("registers a namespace-scope destructor (__cxa_atexit)")
    return problems


def check_includes(root):
    problems = []
    pattern = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
    for folder, _, files in os.walk(os.path.join(root, "source")):
        relative = os.path.relpath(folder, os.path.join(root, "source"))
        top = relative.split(os.sep)[0]
        if top not in HOUSE:
            continue
        for name in files:
            path = os.path.join(folder, name)
            for number, line in enumerate(open(path, encoding="utf-8"), 1):
                match = pattern.match(line)
                if not match:
                    continue
                target = match.group(1).split("/")[0]
                if target == "platform":
                    continue
                if target in ("host", "tests"):
                    problems.append("%s:%d includes %s" % (path, number, match.group(1)))
                elif target in HOUSE and HOUSE.index(target) < HOUSE.index(top):
                    problems.append("%s:%d includes %s, which lies above %s" % (path, number, match.group(1), top))
    return problems


def main():
    root, driver, platform = sys.argv[1], sys.argv[2], sys.argv[3]
    problems = check_imports(driver, platform) + check_initialisers(driver) + check_includes(root)
    for problem in problems:
        print("kernel rule: " + problem)
    print("kernel rules: %d problems" % len(problems))
    return 1 if problems else 0


sys.exit(main())
