#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The program's dependency graph, and the layering rules it must keep.

  scripts/depgraph.py includes           the folder graph of #include lines, and
                                         the layering rules (no build needed)
  scripts/depgraph.py links BUILD_DIR    the link-level graph of a build's object
                                         files: an edge where one object needs a
                                         symbol another defines (nm); prints its
                                         strongly connected components and the
                                         folder graph

Only the program's own code counts: tests, tools, benchmarks and fuzzers
are left out. Both commands fail (exit 1) on a cycle between folders; the
link graph also fails on a circle of more than MAX_CIRCLE files, and the
include graph on a broken layering rule:
  - the game's modules (program/) include nothing of the machine but pc/pc.h;
  - the numbers (numeric/) include nothing of the game, and of the machine
    only pc/pc.h (a 6-byte real out of range is a run-time error);
  - nothing in pc/ includes program/, numeric/, demo/, host/ or app/;
  - outside pc/, only the machine's interface headers (PC_INTERFACE) are
    included, the rest of pc/ being its own;
  - nothing but app/ includes host/sdl/ or host/headless/, and the two
    backends do not include each other;
  - demo/ and host/ include nothing of each other or of app/;
  - the score server (board/) stands on demo/ and pc/ alone (it replays
    with the game as a program of its own), and nothing includes it.
"""
import os
import re
import subprocess
import sys
from collections import defaultdict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRAM = ["program", "numeric", "pc", "demo", "host", "app", "board"]
# Folders whose parts are shown (and checked for cycles) one by one.
SPLIT = {"host", "program"}
MAX_CIRCLE = 5
# The machine's headers that code outside pc/ may include, each with what it
# is for; any other header of pc/ is the machine's own business.
PC_INTERFACE = {
    "pc/pc.h": "the program's view of the PC",
    "pc/machine.h": "starting, running and stopping the machine; the Host interface",
    "pc/exit_codes.h": "the exit codes",
    "pc/host_file.h": "files of the host, read and written whole",
    "pc/terminal_text.h": "names from outside made safe for a terminal",
    "pc/output_failure.h": "an output that could not be written",
    "pc/video/cp437.h": "the PC's characters as Unicode",
    "pc/video/rom_font.h": "the VGA's character shapes (the window's marks are drawn in them)",
    "pc/pace_report.h": "the pacing report a real-time host feeds",
    "pc/results.h": "each game's score, for the hall of fame",
    "pc/dos/folder.h": "a folder as DOS sees it (a demo's files in memory)",
    "pc/cd/cd_disc.h": "a CD's table of contents (a demo's drive)",
    "pc/cd/cd_drive.h": "the CD drive (a demo's drive)",
    "pc/cd/cdrom.h": "the CD-ROM extension (a demo's drive)",
    "pc/cd/cd_audiofile.h": "a track's decoder (the page decodes its own)",
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def folder_of(path):
    """host/sdl/window.cpp -> host/sdl; program/game/worm.cpp -> program/game;
    pc/bus/clock.cpp -> pc."""
    parts = path.split("/")
    if parts[0] in SPLIT and len(parts) > 2:
        return parts[0] + "/" + parts[1]
    return parts[0]


def strongly_connected(nodes, edges):
    """Tarjan's algorithm, iterative; components in discovery order."""
    index, low, on_stack, stack, out = {}, {}, set(), [], []
    counter = [0]
    for start in sorted(nodes):
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges[child]))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                out.append(sorted(component))
    return out


def folder_graph(file_edges):
    graph = defaultdict(set)
    for source, targets in file_edges.items():
        for target in targets:
            a, b = folder_of(source), folder_of(target)
            if a != b:
                graph[a].add(b)
    return graph


def report_folders(file_edges):
    """Prints the folder graph; answers False on a cycle between folders."""
    graph = folder_graph(file_edges)
    nodes = sorted({folder_of(f) for f in file_edges} | set(graph))
    print("folder graph (a -> what a depends on):")
    for node in nodes:
        print(f"  {node:17} -> {' '.join(sorted(graph[node])) or '(nothing)'}")
    cycles = [c for c in strongly_connected(nodes, graph) if len(c) > 1]
    for cycle in cycles:
        print(f"error: the folders {', '.join(cycle)} depend on each other in a cycle")
    if not cycles:
        print("no cycle between folders")
    return not cycles


def program_sources():
    for top in PROGRAM:
        for base, _, names in os.walk(os.path.join(ROOT, top)):
            for name in names:
                if name.endswith((".cpp", ".h")):
                    yield os.path.relpath(os.path.join(base, name), ROOT)


def layering_problems(path, included):
    top = path.split("/")[0]
    for inc in included:
        itop = inc.split("/")[0]
        if top == "program" and itop not in ("program", "numeric") and inc != "pc/pc.h":
            yield f"{path}: {inc}: a game module includes only pc/pc.h of the machine"
        if top == "numeric" and itop != "numeric" and inc != "pc/pc.h":
            yield f"{path}: {inc}: the numbers know nothing of the game, and only pc/pc.h of the machine"
        if top != "pc" and itop == "pc" and inc not in PC_INTERFACE:
            yield f"{path}: {inc}: not one of the machine's interface headers (PC_INTERFACE)"
        if top == "pc" and itop in ("program", "numeric", "demo", "host", "app"):
            yield f"{path}: {inc}: the machine includes nothing of the game, demo/, host/ or app/"
        if top in ("demo", "host") and itop in ("app", "demo", "host") and itop != top:
            yield f"{path}: {inc}: demos and backends know nothing of each other or of app/"
        if top == "board" and itop in ("program", "numeric", "host", "app"):
            yield f"{path}: {inc}: the score server stands on demo/ and pc/ alone"
        if itop == "board" and top != "board":
            yield f"{path}: {inc}: nothing includes the score server"
        for backend in ("host/sdl/", "host/headless/"):
            if inc.startswith(backend) and top != "app" and not path.startswith(backend):
                yield f"{path}: {inc}: only app/ chooses a backend"


def includes():
    file_edges = defaultdict(set)
    problems = []
    for path in sorted(program_sources()):
        with open(os.path.join(ROOT, path), encoding="utf-8") as f:
            included = [i for i in INCLUDE.findall(f.read()) if i.split("/")[0] in PROGRAM]
        file_edges[path].update(included)
        problems.extend(layering_problems(path, included))
    for problem in problems:
        print("error:", problem)
    if not problems:
        print("layering rules kept: program/ -> numeric/ and pc/pc.h only; numeric/ -> pc/pc.h only; "
              "pc/ -> no program/, numeric/, demo/, host/, app/; "
              f"outside pc/ only its {len(PC_INTERFACE)} interface headers; "
              "demo/ and host/ -> no app/ and not each other; backends chosen by app/ only")
    return report_folders(file_edges) and not problems


def nm_symbols(obj):
    out = subprocess.run(["nm", "-P", obj], capture_output=True, text=True, check=True).stdout
    defined, needed = set(), set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) < 2:
            continue
        name, kind = fields[0], fields[1]
        if kind == "U":
            needed.add(name)
        elif kind in "TDBRGSu":  # strong definitions; weak ones (inline code) are every user's own
            defined.add(name)
    return defined, needed


def unity_source(generated):
    """A unity build's object stands for the files its generated source
    includes: it is named after the first of them."""
    try:
        with open(generated, encoding="utf-8") as f:
            for line in f:
                m = re.match(r'#include "(.*)"', line)
                if m:
                    return os.path.relpath(m.group(1), ROOT)
    except OSError:
        pass
    return generated


def program_objects(build):
    """The objects of the program's own targets (build/CMakeFiles/*.dir; the
    tests', tools', benchmarks' and fuzzers' targets live in their own folders)."""
    top = os.path.join(build, "CMakeFiles")
    for target in sorted(os.listdir(top)):
        tdir = os.path.join(top, target)
        if not target.endswith(".dir") or not os.path.isdir(tdir):
            continue
        for base, _, names in os.walk(tdir):
            for name in names:
                if name.endswith(".o"):
                    full = os.path.join(base, name)
                    source = os.path.relpath(full, tdir)[: -len(".o")]
                    if source.startswith("Unity/"):
                        source = unity_source(os.path.join(tdir, source))
                    # (an object whose source is gone is an old build's leftover)
                    if source.split("/")[0] in PROGRAM and os.path.exists(os.path.join(ROOT, source)):
                        yield source, full


def links(build):
    # A source built by two targets is an old target's leftover: the newest object counts.
    objects = {}
    for source, obj in program_objects(build):
        if source not in objects or os.path.getmtime(obj) > os.path.getmtime(objects[source]):
            objects[source] = obj
    if not objects:
        print(f"error: no object files of the program under {build}/CMakeFiles")
        return False
    defined_by, needs = {}, {}
    for source, obj in objects.items():
        defined, needed = nm_symbols(obj)
        needs[source] = needed
        for name in defined:
            defined_by.setdefault(name, source)
    edges = defaultdict(set)
    for source, needed in needs.items():
        for name in needed:
            target = defined_by.get(name)
            if target and target != source:
                edges[source].add(target)
    nodes = set(objects)
    components = [c for c in strongly_connected(nodes, edges) if len(c) > 1]
    print(f"{len(nodes)} object files, {sum(len(t) for t in edges.values())} edges")
    for c in sorted(components, key=len, reverse=True):
        print(f"circle of {len(c)} files: {' '.join(c)}")
    if not components:
        print("no circle between files")
    big = [c for c in components if len(c) > MAX_CIRCLE]
    for c in big:
        print(f"error: a circle of {len(c)} files (at most {MAX_CIRCLE})")
    for node in nodes:
        edges.setdefault(node, set())
    return report_folders(edges) and not big


def main(argv):
    if len(argv) == 2 and argv[1] == "includes":
        return 0 if includes() else 1
    if len(argv) == 3 and argv[1] == "links":
        return 0 if links(argv[2]) else 1
    print(__doc__.strip(), file=sys.stderr)
    return 64


if __name__ == "__main__":
    sys.exit(main(sys.argv))
