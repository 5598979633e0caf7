#!/usr/bin/env python3
"""Fails when an #include points against the direction of the code.

The folders build on each other in one direction:

    text  <-  regex, web, ui  <-  resolve, notices  <-  app (app/forms included)

A file may include its own folder and the folders below it, never one above it
or one beside it. Production code (everything but *_test.cpp, *_benchmark.cpp
and the files under tests/) never includes tests/. The files under tests/ may
include any folder.

    check_includes.py [ROOT]     ROOT defaults to the tree this script is in.

Prints one line per offending include and exits with 1 when there is any.
"""
import os
import re
import sys

# Each folder's level: a folder may include only levels below its own, plus
# itself.
LEVELS = {
    "text": 0,
    "regex": 1,
    "web": 1,
    "ui": 1,
    "resolve": 2,
    "notices": 2,
    "app": 3,
}
TESTS = "tests"
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def folder_of(relative_path):
    """The checked folder a path (relative to the root, with slashes) lies in, or None."""
    first = relative_path.split("/", 1)[0]
    if first in LEVELS or first == TESTS:
        return first
    return None


def is_production(relative_path):
    name = relative_path.rsplit("/", 1)[-1]
    if folder_of(relative_path) == TESTS:
        return False
    return not (name.endswith("_test.cpp") or name.endswith("_benchmark.cpp"))


def resolve_include(root, includer, target):
    """The included file's path relative to the root, or None for a file outside
    the checked folders (system and generated headers)."""
    if target.startswith("./") or target.startswith("../") or "/" not in target:
        # A path relative to the including file's folder, where it exists.
        normal = os.path.normpath(os.path.join(os.path.dirname(includer), target)).replace(os.sep, "/")
        if normal.startswith("../"):
            return normal  # leaves the tree
        if os.path.exists(os.path.join(root, normal)):
            return normal if folder_of(normal) is not None else None
        if "/" not in target:
            return None  # a generated or system header
    normal = os.path.normpath(target).replace(os.sep, "/")
    return normal if folder_of(normal) is not None else None


def problem(includer, included):
    """Why including `included` from `includer` is wrong; None when it is fine."""
    if included.startswith("../"):
        return "reaches outside the tree"
    source = folder_of(includer)
    target = folder_of(included)
    if target == TESTS:
        return None if not is_production(includer) else "production code includes tests/"
    if source == TESTS or source == target:
        return None
    if LEVELS[target] < LEVELS[source]:
        return None
    direction = "up" if LEVELS[target] > LEVELS[source] else "sideways"
    return f"{source}/ includes {target}/ ({direction})"


def check(root):
    """Every offending include under `root`, as printable lines."""
    findings = []
    for top in sorted(list(LEVELS) + [TESTS]):
        base = os.path.join(root, top)
        for directory, subdirectories, files in os.walk(base):
            subdirectories.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(directory, name)
                includer = os.path.relpath(path, root).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        included = resolve_include(root, includer, match.group(1))
                        if included is None:
                            continue
                        why = problem(includer, included)
                        if why:
                            findings.append(f'{includer}:{number}: #include "{match.group(1)}": {why}')
    return findings


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    root = os.path.abspath(root)
    if not all(os.path.isdir(os.path.join(root, folder)) for folder in ("text", "app")):
        print(f"{root}: not a source tree (no text/ and app/)", file=sys.stderr)
        return 2
    findings = check(root)
    for finding in findings:
        print(finding)
    if findings:
        print(f"{len(findings)} include(s) against the direction text <- regex, web, ui <- resolve, notices <- app",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
