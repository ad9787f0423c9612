#!/usr/bin/env bash
# Checks that every C++ source of the tree follows the committed .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
    mapfile -t files < <(find lib pipeline shell display tools tests bench \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null)
fi
[ ${#files[@]} -eq 0 ] && exit 0
clang-format --dry-run -Werror "${files[@]}"
