#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need (only those missing);
# `--fuzz` adds clang and its sanitizer and libFuzzer runtimes for scripts/fuzz.
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6printsupport6 qt6-qpa-plugins libgl-dev
    qt6-charts-dev libqt6opengl6-dev qt6-svg-dev
    libusb-dev libusb-0.1-4
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    libgif-dev fonts-liberation2 poppler-utils
    xvfb xauth shared-mime-info xdg-utils libglib2.0-bin
    qt6-translations-l10n desktop-file-utils appstream
    libqt6sql6-sqlite libqt6sql6-psql postgresql-15
)
[ "${1:-}" != "--fuzz" ] || packages+=(clang libclang-rt-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
