#!/usr/bin/env bash
# Installs the Debian packages Pilvane needs to build and test, and what the
# screenshots need (a virtual X display, a window manager, xdotool and
# ImageMagick), the font the windows are laid out for (Liberation Sans,
# with the widths of Arial), and clang with its libFuzzer runtime for the
# fuzz build, and mdbtools with its ODBC driver, which read the Jet files
# the tests fetch (tools/fetch-jet-fixtures.sh), and the 32-bit x86 Linux
# cross compiler with qemu-user, which run the core tests as 32-bit code on
# any kernel. Safe to run again: it only
# asks apt for what is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libsqlite3-dev sqlite3
  unixodbc-dev libsqliteodbc
  libgtest-dev
  qt6-base-dev
  fonts-liberation
  xvfb xauth x11-utils imagemagick xdotool openbox
  clang libclang-rt-dev
  mdbtools odbc-mdbtools
  g++-i686-linux-gnu qemu-user dpkg-dev
)

. "$(dirname "$0")/apt-packages.sh"
install_missing_packages "${packages[@]}"
