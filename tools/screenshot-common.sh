# What the screenshot scripts share, sourced by them from the project folder.
# shot_prepare: what is missing installed, the program built (unless
#   PILVANE_SHOT_BUILD names a build folder to use as it stands), and a work
#   folder holding a copy of the program beside a fresh host database; sets
#   build and work, and exports PILVANE_SHOT_WORK and PILVANE_SHOT_DOCS.
# shot_on_display SCRIPT: runs SCRIPT on a virtual display with a window
#   manager; there start_pilvane FOLDER starts the program in FOLDER and
#   sets app (its process) and main (its main window).

shot_prepare() {
  tools/install-deps.sh
  build=${PILVANE_SHOT_BUILD:-}
  if [ -z "$build" ]; then
    build=build
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPILVANE_WERROR=ON >/dev/null
    cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target pilvane pilvane-hostdb pilvane-make-scenery
  fi
  build=$(cd "$build" && pwd)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp "$build"/app/gui/pilvane "$work/pilvane"
  "$build"/app/pilvane-hostdb create "$work/kvfdb.mdb" >/dev/null
  mkdir -p docs
  export PILVANE_SHOT_WORK=$work PILVANE_SHOT_DOCS=$PWD/docs
}

start_pilvane() {
  cd "$1"
  "$PILVANE_SHOT_WORK/pilvane" >/dev/null 2>&1 &
  app=$!
  main=$(xdotool search --sync --name "^Pilvane 2.1$" | head -1)
  sleep 1
}

shot_on_display() {
  PILVANE_SHOT_COMMON=$PWD/tools/screenshot-common.sh xvfb-run -a -s "-screen 0 1024x768x24" \
    bash -euo pipefail -c '. "$PILVANE_SHOT_COMMON"; openbox >/dev/null 2>&1 & sleep 1; '"$1"
}
