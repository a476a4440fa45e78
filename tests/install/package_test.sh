#!/usr/bin/env bash
# package_test.sh CPACK BUILD_DIR WORK_DIR: builds the Debian package from the build into
# WORK_DIR and checks its control fields and its contents.
set -euo pipefail
cpack=$1 build=$2 work=$3
# shellcheck source=tests/install/installed_tree.sh
. "$(dirname "$0")/installed_tree.sh"

rm -rf "$work"
mkdir -p "$work"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; exit 1; }
debs=("$work"/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then echo "install: expected one package, found: ${debs[*]}" >&2; exit 1; fi
deb=${debs[0]}
echo "install: built $(basename "$deb")"
dpkg-deb -I "$deb"

problems=0
problem() { echo "install: $*" >&2; problems=$((problems + 1)); }
field() { dpkg-deb -f "$deb" "$1"; }

[ "$(field Package)" = zolvue ] || problem "the package is not named zolvue"
[ "$(field Version)" = 1.1 ] || problem "the package's version is not 1.1"
[ "$(field Section)" = video ] || problem "the package's section is not video"
[ -n "$(field Maintainer)" ] || problem "the package names no maintainer"
[ -n "$(field Description)" ] || problem "the package has no description"
# The names alone, one a line: versions, architecture qualifiers and alternatives taken apart.
depends=$(field Depends | tr '|' ',' | tr ',' '\n' | sed 's/([^)]*)//; s/:[a-z0-9]*//; s/ //g')
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libqt6webenginecore6 libqt6webenginewidgets6 \
              qt6-qpa-plugins fonts-noto-cjk qt6-translations-l10n; do
  grep -qx "$needed" <<<"$depends" || problem "Depends does not name $needed"
done

listing=$(dpkg-deb -c "$deb")
if grep -Ei 'demo|test|contact-sheet|render-icons' <<<"$listing"; then problem "the package carries build or test programs"; fi
grep -q '^-rwxr-xr-x root/root .* \./usr/bin/zolvue$' <<<"$listing" || problem "usr/bin/zolvue is not an executable owned by root"

dpkg-deb -x "$deb" "$work/root"
check_installed_tree "$work/root/usr" || problems=$((problems + 1))
if readelf -S "$work/root/usr/bin/zolvue" | grep -q '\.debug_info'; then problem "usr/bin/zolvue still carries debug information"; fi

[ "$problems" -eq 0 ] || exit 1
echo "install: the package's fields and contents are right"
