# shellcheck shell=bash
# check_installed_tree PREFIX: what an installed Zolvue must hold below PREFIX (the directory with
# bin/ and share/), checked with the desktop's own validators. Prints every problem it finds and
# returns non-zero when there was one. Sourced by the install tests.

icon_sizes=(16 22 24 32 48 64 128 256)
metainfo=share/metainfo/com.zolvue.Zolvue.metainfo.xml

expected_files() {
  echo bin/zolvue
  echo share/applications/zolvue.desktop
  for side in "${icon_sizes[@]}"; do echo "share/icons/hicolor/${side}x${side}/apps/zolvue.png"; done
  echo share/icons/hicolor/scalable/apps/zolvue.svg
  echo "$metainfo"
}

# Width and height from a PNG's header, or nothing when the file is not a PNG.
png_size() {
  [ "$(od -An -tx1 -N8 "$1" | tr -d ' \n')" = 89504e470d0a1a0a ] || return 0
  local w h
  w=$(od -An -tu4 --endian=big -j16 -N4 "$1" | tr -d ' ')
  h=$(od -An -tu4 --endian=big -j20 -N4 "$1" | tr -d ' ')
  echo "${w}x${h}"
}

desktop_key() { sed -n "s/^$2=//p" "$1" | head -n 1; }

check_installed_tree() {
  local prefix=$1 found=0
  tree_problem() { echo "install: $*" >&2; found=$((found + 1)); }

  for tool in desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || { echo "install: needs $tool (scripts/setup.sh installs it)" >&2; return 1; }
  done

  local unexpected
  unexpected=$(diff <(expected_files | sort) <(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)) ||
    tree_problem "the installed files differ from the expected ones (< missing, > not expected):"$'\n'"$unexpected"

  [ -x "$prefix/bin/zolvue" ] || tree_problem "bin/zolvue is not an executable"

  local desktop=$prefix/share/applications/zolvue.desktop
  if [ -f "$desktop" ]; then
    desktop-file-validate "$desktop" >&2 || tree_problem "desktop-file-validate refuses zolvue.desktop"
    # The program names itself "zolvue" to the desktop and "Zolvue" as its window class.
    [ "$(desktop_key "$desktop" Exec)" = zolvue ] || tree_problem "the desktop entry does not start zolvue"
    [ "$(desktop_key "$desktop" Icon)" = zolvue ] || tree_problem "the desktop entry's icon is not zolvue"
    [ "$(desktop_key "$desktop" StartupWMClass)" = Zolvue ] || tree_problem "the desktop entry's StartupWMClass is not Zolvue"
    [ "$(desktop_key "$desktop" Terminal)" = false ] || tree_problem "the desktop entry asks for a terminal"
  fi

  if [ -f "$prefix/$metainfo" ]; then
    appstreamcli validate --no-net "$prefix/$metainfo" >&2 || tree_problem "appstreamcli refuses the metainfo"
    grep -q '<launchable type="desktop-id">zolvue.desktop</launchable>' "$prefix/$metainfo" ||
      tree_problem "the metainfo does not launch zolvue.desktop"
  fi

  local side png size
  for side in "${icon_sizes[@]}"; do
    png=$prefix/share/icons/hicolor/${side}x${side}/apps/zolvue.png
    [ -f "$png" ] || continue
    size=$(png_size "$png")
    [ "$size" = "${side}x${side}" ] || tree_problem "the ${side}x${side} icon is ${size:-not a PNG}"
  done
  local svg=$prefix/share/icons/hicolor/scalable/apps/zolvue.svg
  if [ -f "$svg" ] && ! grep -q '<svg' "$svg"; then tree_problem "the scalable icon is not an SVG"; fi

  return $((found > 0))
}
