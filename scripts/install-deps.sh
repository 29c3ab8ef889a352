#!/usr/bin/env bash
# Installs everything the player, its tests and its benchmarks need on Debian 12.
# Quiet and quick when everything is already present; never asks questions.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-httpserver-dev qt6-5compat-dev qt6-shadertools-dev qcoro-qt6-dev libqt6opengl6-dev libqt6svg6
  libmpv-dev libsqlite3-dev libsimdjson-dev nlohmann-json3-dev
  libzip-dev zipcmp zipmerge ziptool uuid-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtqml
  qml6-module-qtqml-models qml6-module-qtqml-workerscript qml6-module-qttest
  qml6-module-qt5compat-graphicaleffects qml6-module-qtquick-shapes
  qt6-webengine-dev qml6-module-qtwebengine
  fonts-material-design-icons-iconfont fonts-dejavu-core
  # Names in every script: DejaVu has Latin, Cyrillic, Greek, Hebrew and Arabic; these add
  # Chinese, Japanese and Korean, Thai, Devanagari (and Arabic in a UI cut), and colour emoji.
  fonts-wqy-microhei fonts-noto-ui-core fonts-noto-color-emoji
  xvfb xauth ffmpeg xdotool imagemagick x11-xserver-utils
  # The end-to-end tests ask the window to close as a window manager does (Xlib).
  libx11-dev
  # Started by the player at run time: xdg-open hands the update archive's address to the desktop.
  xdg-utils
)

# npm comes with the machine's Node.js; Debian's own npm only where none is present.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Font Awesome 5 (icon fonts compiled into the resources).
fa_dir="$here/third_party/fontawesome"
if [ ! -f "$fa_dir/webfonts/fa-solid-900.ttf" ]; then
  echo "Fetching @fortawesome/fontawesome-free@5.15.4"
  tmp="$(mktemp -d)"
  (cd "$tmp" && npm pack --silent @fortawesome/fontawesome-free@5.15.4 >/dev/null)
  mkdir -p "$fa_dir"
  tar -xzf "$tmp"/fortawesome-fontawesome-free-5.15.4.tgz -C "$tmp"
  rm -rf "$fa_dir/webfonts"
  cp -r "$tmp/package/webfonts" "$fa_dir/webfonts"
  cp "$tmp/package/LICENSE.txt" "$fa_dir/LICENSE.txt"
  rm -rf "$tmp"
fi
