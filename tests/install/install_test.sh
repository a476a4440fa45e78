#!/usr/bin/env bash
# install_test.sh CMAKE BUILD_DIR WORK_DIR: installs the build into WORK_DIR with cmake --install
# and checks the tree.
set -euo pipefail
cmake=$1 build=$2 work=$3
# shellcheck source=tests/install/installed_tree.sh
. "$(dirname "$0")/installed_tree.sh"

rm -rf "$work"
mkdir -p "$work"
"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; exit 1; }
check_installed_tree "$work/prefix"
echo "install: the installed tree is complete and valid"
