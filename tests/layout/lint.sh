#!/usr/bin/env bash
# lint.sh shell|python|scripts ROOT: checks every file of one language in the tree and fails on
# any finding: shellcheck over the shell scripts, pyflakes over the Python, and a syntax check of
# the page scripts (the JavaScript the program and the demo service hand to pages). Build trees,
# .git and vendored minified files are left out.
set -euo pipefail
kind=$1
root=$2
cd "$root"

# Every file below the tree that is not in a build directory or .git.
files() { find . \( -name .git -o -name 'build*' \) -type d -prune -o -type f "$@" -print | sed 's|^\./||' | sort; }
need() {
  if ! command -v "$1" >/dev/null; then
    echo "lint: $1 is not installed (scripts/setup.sh installs it)" >&2
    exit 1
  fi
}
# Files without an ending whose first line names the interpreter.
with_shebang() {
  local file first
  files ! -name '*.*' | while IFS= read -r file; do
    first=
    IFS= read -r first <"$file" || true
    if [[ $first =~ $1 ]]; then echo "$file"; fi
  done
}

case "$kind" in
  shell)
    need shellcheck
    mapfile -t checked < <({ files -name '*.sh'; with_shebang '^#!.*[/ ](ba)?sh( |$)'; } | sort -u)
    # -x follows what a script sources, named by its source directive from the top of the tree.
    shellcheck -x "${checked[@]}"
    ;;
  python)
    need pyflakes3
    mapfile -t checked < <({ files -name '*.py'; with_shebang '^#!.*python'; } | sort -u)
    pyflakes3 "${checked[@]}"
    ;;
  scripts)
    need node
    mapfile -t checked < <(files -name '*.js' ! -name '*.min.js')
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    failed=0
    for script in "${checked[@]}"; do
      # The program fills some scripts in with QString::arg: a number stands in for each %N.
      sed -E 's/%[0-9]+/0/g' "$script" >"$scratch/check.js"
      if ! node --check "$scratch/check.js" 2>"$scratch/error"; then
        echo "lint: $script:" >&2
        sed "s|$scratch/check.js|$script|" "$scratch/error" >&2
        failed=1
      fi
    done
    [ "$failed" = 0 ] || exit 1
    ;;
  *)
    echo "usage: lint.sh shell|python|scripts ROOT" >&2
    exit 2
    ;;
esac
echo "lint: ${#checked[@]} $kind files pass"
