#!/usr/bin/env python3
"""Prints the include cycles among the feature folders of pennyloom/browser/.

Reads every `#include "pennyloom/browser/<folder>/..."` line, prints each
group of folders that include each other (a strongly connected component of
the folders' include graph) and fails when one spans more than --max folders,
or when a `pennyloom_feature_uses(...)` line of pennyloom/CMakeLists.txt does
not name exactly the folders its folder's files include.

  scripts/feature_cycles.py [--max N] [--verbose] [SOURCE_DIR]
"""

import argparse
import os
import re
import sys

INCLUDE = re.compile(r'\s*#\s*include\s+"pennyloom/browser/([a-z_]+)/([^"]+)"')
USES = re.compile(r'pennyloom_feature_uses\(([^)]*)\)')


def include_graph(browser_dir):
    """Maps each folder to {included folder: [file -> header, ...]}."""
    graph = {}
    for folder in sorted(os.listdir(browser_dir)):
        path = os.path.join(browser_dir, folder)
        if not os.path.isdir(path):
            continue
        edges = graph.setdefault(folder, {})
        for name in sorted(os.listdir(path)):
            if not name.endswith(('.h', '.cc')):
                continue
            with open(os.path.join(path, name), errors='replace') as source:
                for line in source:
                    match = INCLUDE.match(line)
                    if match and match.group(1) != folder:
                        edges.setdefault(match.group(1), []).append(
                            f'{name} -> {match.group(2)}')
    return graph


def strongly_connected(graph):
    """Tarjan's algorithm; components in reverse topological order."""
    index, low, on_stack, stack, components = {}, {}, set(), [], []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for other in sorted(graph.get(node, {})):
            if other not in index:
                visit(other)
                low[node] = min(low[node], low[other])
            elif other in on_stack:
                low[node] = min(low[node], index[other])
        if low[node] == index[node]:
            component = []
            while True:
                other = stack.pop()
                on_stack.discard(other)
                component.append(other)
                if other == node:
                    break
            components.append(sorted(component))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return components


def declared_uses(cmake_file):
    with open(cmake_file) as cmake:
        text = re.sub(r'#[^\n]*', '', cmake.read())
    uses = {}
    for match in USES.finditer(text):
        words = match.group(1).split()
        if words and words[0] != 'feature':
            uses[words[0]] = set(words[1:])
    return uses


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('source_dir', nargs='?',
                        default=os.path.join(os.path.dirname(__file__), '..'))
    parser.add_argument('--max', type=int, default=3)
    parser.add_argument('--verbose', action='store_true')
    args = parser.parse_args()

    graph = include_graph(os.path.join(args.source_dir, 'pennyloom/browser'))
    failed = False
    for component in strongly_connected(graph):
        if len(component) < 2:
            continue
        too_wide = len(component) > args.max
        failed |= too_wide
        print(f'{len(component)} folders include each other: '
              f'{", ".join(component)}' + (' (too many)' if too_wide else ''))
        if args.verbose or too_wide:
            for folder in component:
                for other in component:
                    for why in graph[folder].get(other, []):
                        print(f'  {folder} -> {other}: {why}')

    uses = declared_uses(os.path.join(args.source_dir, 'pennyloom/CMakeLists.txt'))
    for folder, edges in sorted(graph.items()):
        if uses.get(folder, set()) != set(edges):
            failed = True
            print(f'pennyloom_feature_uses({folder} ...) names '
                  f'{" ".join(sorted(uses.get(folder, set()))) or "nothing"}; '
                  f'its files include {" ".join(sorted(edges)) or "none"}')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
