#!/usr/bin/env bash
# Installs every Debian package Zolvue needs to build, run and test. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools qt6-svg-dev qt6-webchannel-dev
  libqt6svg6 libgl-dev libxcb1-dev
  libcpp-httplib-dev libgtest-dev
  fonts-noto-cjk qt6-translations-l10n
  xvfb xauth xdotool trayer openbox x11-utils wmctrl
  dbus dbus-bin dbus-daemon at-spi2-core python3-pyatspi python3-dbus python3-gi
  dconf-gsettings-backend gsettings-desktop-schemas libglib2.0-bin
  sway xwayland qt6-wayland
  ffmpeg
  desktop-file-utils appstream
  clang libclang-rt-14-dev clang-format
  shellcheck pyflakes3 nodejs
)

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Refresh the package lists only when they are missing or older than a day.
if [ -z "$(find /var/lib/apt/lists -maxdepth 1 -name '*Packages*' -mmin -1440 2>/dev/null | head -n 1)" ]; then
  "${sudo[@]}" apt-get update -qq
fi
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
