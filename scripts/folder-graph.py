#!/usr/bin/env python3
"""Prints the dependency graph between the product's top folders and fails on a cycle.

A top folder is source/<name>, modules/<name> or formats/<name>. An edge A -> B
counts the #include lines in A's files that name a file of B. Every folder must
depend only on folders below it; the one two-way pair allowed is the processor
and its editor (the processor creates its editor, the editor refers to its
processor), and only through the files named in ALLOWED_BACK_EDGE.

Usage: folder-graph.py [project root]   (exit status 1 on a forbidden cycle)
       folder-graph.py --self-test      (checks the check on small scratch trees)
"""

import contextlib
import io
import os
import re
import sys
import tempfile

TOP_PARENTS = ("source", "modules", "formats")
INCLUDE_DIRS = ("source", "modules")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".c", ".mm")
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')

# The editor's reference to its processor: gui -> processor, from the editor, its
# menu and its wrapper only.
ALLOWED_BACK_EDGE = ("source/gui", "source/processor")
ALLOWED_BACK_EDGE_FILES = {"source/gui/VLMEditor.h", "source/gui/VLMEditor.cpp",
                           "source/gui/EditorMenu.h", "source/gui/EditorMenu.cpp",
                           "source/gui/WrappedVLMEditor.h", "source/gui/WrappedVLMEditor.cpp"}


def top_folder(relative_path):
    parts = relative_path.split("/")
    if len(parts) >= 3 and parts[0] in TOP_PARENTS:
        return parts[0] + "/" + parts[1]
    return None


def product_files(root):
    for parent in TOP_PARENTS:
        for directory, _, names in os.walk(os.path.join(root, parent)):
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.join(directory, name)
                    yield os.path.relpath(path, root).replace(os.sep, "/")


def resolve(root, including_file, included):
    """The project file an include names, relative to root, or None (a system header)."""
    candidates = [os.path.join(os.path.dirname(including_file), included)]
    candidates += [os.path.join(directory, included) for directory in INCLUDE_DIRS]
    for candidate in candidates:
        if os.path.isfile(os.path.join(root, candidate)):
            return os.path.normpath(candidate).replace(os.sep, "/")
    return None


def collect_edges(root):
    edges = {}
    files_of_edge = {}
    folders = set()
    for path in product_files(root):
        source_folder = top_folder(path)
        folders.add(source_folder)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
            for line in text:
                match = INCLUDE_LINE.match(line)
                if not match:
                    continue
                target = resolve(root, path, match.group(1))
                target_folder = top_folder(target) if target else None
                if target_folder is None or target_folder == source_folder:
                    continue
                edge = (source_folder, target_folder)
                edges[edge] = edges.get(edge, 0) + 1
                files_of_edge.setdefault(edge, set()).add(path)
    return folders, edges, files_of_edge


def strongly_connected(folders, edges):
    """Tarjan's components, each sorted; only those with more than one folder."""
    successors = {folder: sorted(b for (a, b) in edges if a == folder) for folder in folders}
    index, low, stack, on_stack, components = {}, {}, [], set(), []
    counter = [0]

    def visit(folder):
        index[folder] = low[folder] = counter[0]
        counter[0] += 1
        stack.append(folder)
        on_stack.add(folder)
        for successor in successors[folder]:
            if successor not in index:
                visit(successor)
                low[folder] = min(low[folder], low[successor])
            elif successor in on_stack:
                low[folder] = min(low[folder], index[successor])
        if low[folder] == index[folder]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == folder:
                    break
            if len(component) > 1:
                components.append(sorted(component))

    for folder in sorted(folders):
        if folder not in index:
            visit(folder)
    return sorted(components)


def check(root):
    folders, edges, files_of_edge = collect_edges(root)

    print("Folder graph (#include lines between top folders):")
    for (a, b), count in sorted(edges.items()):
        print("  %-26s -> %-26s %4d" % (a, b, count))

    two_way = sorted((a, b) for (a, b) in edges if a < b and (b, a) in edges)
    print("Two-way pairs:")
    for a, b in two_way:
        print("  %s <-> %s" % (a, b))
    if not two_way:
        print("  none")

    cycles = strongly_connected(folders, edges)
    print("Cycles (folders that reach each other):")
    for component in cycles:
        print("  " + " <-> ".join(component))
    if not cycles:
        print("  none")

    failures = []
    stray = sorted(files_of_edge.get(ALLOWED_BACK_EDGE, set()) - ALLOWED_BACK_EDGE_FILES)
    if stray:
        failures.append("%s -> %s is the editor's alone, but is included from: %s"
                        % (ALLOWED_BACK_EDGE + (", ".join(stray),)))
    without_allowed = {edge: count for edge, count in edges.items() if edge != ALLOWED_BACK_EDGE}
    for component in strongly_connected(folders, without_allowed):
        failures.append("cycle: " + " <-> ".join(component))

    if failures:
        print("FAILED: each folder may depend only on folders below it "
              "(the processor and its editor excepted)")
        for failure in failures:
            print("  " + failure)
        return 1
    print("OK: one way throughout but %s <-> %s" % (ALLOWED_BACK_EDGE[1], ALLOWED_BACK_EDGE[0]))
    return 0


# Scratch trees (file: the folders it includes) and whether the check passes.
SELF_TEST_CASES = [
    ("layered", {"source/base/A.h": [], "source/core/B.cpp": ["base/A.h"],
                 "modules/qrv_x/C.cpp": ["base/A.h"], "formats/f/D.cpp": ["core/B.cpp"]}, True),
    ("back-edge", {"source/base/A.h": ["core/B.h"], "source/core/B.h": ["base/A.h"]}, False),
    ("three-folder ring", {"source/a/A.h": ["b/B.h"], "source/b/B.h": ["qrv_c/C.h"],
                           "modules/qrv_c/C.h": ["a/A.h"]}, False),
    ("processor and its editor", {"source/processor/PluginProcessor.cpp": ["gui/VLMEditor.h"],
                                  "source/gui/VLMEditor.h": [], "source/gui/VLMEditor.cpp": ["processor/P.h"],
                                  "source/processor/P.h": []}, True),
    ("processor from elsewhere in gui", {"source/processor/P.cpp": ["gui/Knob.h"], "source/gui/Knob.h": [],
                                         "source/gui/Knob.cpp": ["processor/P.h"], "source/processor/P.h": []},
     False),
    ("same-folder and system includes", {"source/a/A.h": ["a/B.h", "vector"], "source/a/B.h": []}, True),
]


def self_test():
    failures = 0
    for name, files, should_pass in SELF_TEST_CASES:
        with tempfile.TemporaryDirectory() as root:
            for path, includes in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as text:
                    text.writelines('#include "%s"\n' % included for included in includes)
            with contextlib.redirect_stdout(io.StringIO()):
                passed = check(root) == 0
        print("%s: %s" % ("ok" if passed == should_pass else "WRONG", name))
        failures += passed != should_pass
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    return check(os.path.abspath(root))


if __name__ == "__main__":
    sys.exit(main())
