#!/usr/bin/env bash
# format_check.sh ROOT: fails on any C++ file of the tree that .clang-format would change.
set -euo pipefail
root=$1
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then echo "format: clang-format is not installed (scripts/setup.sh installs it)" >&2; exit 1; fi
cd "$root"
mapfile -t files < <(find app assets bench core demo platform tests windows -name '*.cpp' -o -name '*.h' | sort)
"$format" --dry-run --Werror "${files[@]}"
echo "format: ${#files[@]} files follow .clang-format"
