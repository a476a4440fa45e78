#!/usr/bin/env python3
"""Reads the tree as a map of includes and fails where an arrow runs the wrong way.

The order, from the bottom: core <- platform's interfaces <- {engine, desktop, media} <- windows
<- app. A file may include only its own room or rooms below it; the three platform rooms never
include one another; assets sit beside core. The demo service stands apart: it includes none of
the product, and the product none of it; the tests and the benchmark may include any of them.
No files include each other in a loop, across the tree or inside a room: a header and its source
count as one, so a source that includes the header of a file that includes its own header is a
loop too.
"""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
SOURCES = ("core", "assets", "platform", "windows", "app", "demo", "tests", "bench")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

# What each room may include besides itself.
ALLOWED = {
    "core": set(),
    "assets": set(),
    "platform": {"core", "assets"},
    "platform/engine": {"core", "assets", "platform"},
    "platform/desktop": {"core", "assets", "platform"},
    "platform/media": {"core", "assets", "platform"},
    "windows": {"core", "assets", "platform"},
    "app": {"core", "assets", "platform", "platform/engine", "platform/desktop", "platform/media", "windows"},
    "demo": set(),
    # The tests and the benchmark reach whatever they try; only loops are kept out of them.
    "tests": {"core", "assets", "platform", "platform/engine", "platform/desktop", "platform/media", "windows", "app", "demo"},
    "bench": {"core", "assets", "platform", "platform/engine", "platform/desktop", "platform/media", "windows", "app", "demo", "tests"},
}


def room(path):
    parts = path.split("/")
    if parts[0] == "platform" and len(parts) > 2:
        return "platform/" + parts[1]
    return parts[0]


def sources():
    for top in SOURCES:
        for folder, _, names in os.walk(os.path.join(ROOT, top)):
            for name in names:
                if name.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(folder, name), ROOT)


def main():
    graph = {}
    problems = []
    for path in sorted(sources()):
        with open(os.path.join(ROOT, path), encoding="utf-8") as f:
            included = [i for i in INCLUDE.findall(f.read()) if not i.endswith(".moc")]
        # As the compiler looks for a quoted name: beside the including file first (the demo's
        # own includes), then from the top of the tree.
        beside = os.path.dirname(path)
        targets = [os.path.normpath(os.path.join(beside, i)) if os.path.exists(os.path.join(ROOT, beside, i)) else i
                   for i in included]
        targets = [t for t in targets if os.path.exists(os.path.join(ROOT, t))]
        unit = os.path.splitext(path)[0]
        graph.setdefault(unit, set()).update(os.path.splitext(t)[0] for t in targets if os.path.splitext(t)[0] != unit)
        for target in targets:
            if room(target) != room(path) and room(target) not in ALLOWED[room(path)]:
                problems.append(f"{path} includes {target}: {room(path)} may not reach {room(target)}")

    # Loops: a depth-first walk that meets a file still on its own path.
    state = {}
    def walk(node, trail):
        state[node] = "open"
        for target in sorted(graph.get(node, [])):
            if state.get(target) == "open":
                problems.append("loop: " + " -> ".join(trail[trail.index(target):] + [target]))
            elif target not in state:
                walk(target, trail + [target])
        state[node] = "done"
    for node in graph:
        if node not in state:
            walk(node, [node])

    for problem in problems:
        print(problem)
    print(f"include map: {len(graph)} units, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
