#!/usr/bin/env bash
# Remakes the README's pictures from the replay scripts beside them, with the game's own
# windows drawn offscreen by veltora-replay --pictures:
#   docs/screenshots/NAME.txt with one dump gives NAME.png, the window in front at that dump;
#   with more dumps it gives NAME.gif, one frame per dump, each shown for the virtual time
#   until the next dump.
# An open message box is drawn at the middle of the window, as on screen. The frames of an
# animation are put together with ImageMagick (Debian: apt-get install imagemagick).
# The best-runs window is no window of the replay's: docs/screenshots/best-runs/ holds recorded
# games (replay scripts too), and best-runs.png is the game's own 記録一覧 over them, opened
# with --best on a virtual X server (xvfb-run, xdotool) and read back with ImageMagick.
# usage: scripts/make-screenshots.sh [NAME...]   (all scripts when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
# Warnings are test.sh's business: a tree configured with them as errors still makes pictures.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTORA_WERROR=OFF \
  -DVELTORA_BUILD_TESTS=OFF -DVELTORA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target veltora veltora-replay veltora-replay-pictures >/dev/null
replay="$build/tools/replay/veltora-replay"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ $# -eq 0 ]; then
  set -- docs/screenshots/*.txt best-runs
fi

# The best runs of the recorded games beside the picture, as the game lists them.
best_runs_picture() {
  local data=$work/best-data
  mkdir -p "$data/veltora/games"
  cp docs/screenshots/best-runs/*.game "$data/veltora/games/"
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
    export XDG_RUNTIME_DIR=$(mktemp -d) XDG_DATA_HOME=$2
    "$1" --best 2>/dev/null &
    game=$!
    for _ in $(seq 50); do
      window=$(xdotool search --name "^記録一覧" 2>/dev/null | head -1) && [ -n "$window" ] && break
      sleep 0.2
    done
    sleep 1
    import -window "$window" "$3"
    kill "$game"
    wait "$game" || true
  ' _ "$build/app/veltora" "$data" docs/screenshots/best-runs.png
  echo docs/screenshots/best-runs.png
}

for script in "$@"; do
  name=$(basename "$script" .txt)
  if [ "$name" = best-runs ]; then
    best_runs_picture
    continue
  fi
  script=docs/screenshots/$name.txt
  frames=$work/$name
  mkdir "$frames"
  # The same date at every remake, so the record window shows the same day.
  "$replay" --start 2026-07-04T12:00:00 --pictures "$frames" "$script" >"$frames/dumps"
  # A line per dump: its virtual time and the window in front.
  mapfile -t dumps < <(awk '/^--- t=/ { t = substr($2, 3) }
                            /^app\.front=/ { print t, substr($0, 11) }' "$frames/dumps")
  pictures=()
  times=()
  for i in "${!dumps[@]}"; do
    read -r t front <<<"${dumps[$i]}"
    number=$(printf '%04d' $((i + 1)))
    picture=$frames/$number-$front.png
    if [ -f "$frames/$number-box.png" ]; then
      convert "$picture" "$frames/$number-box.png" -gravity center -composite "$frames/$number.png"
      picture=$frames/$number.png
    fi
    pictures+=("$picture")
    times+=("$t")
  done
  if [ ${#pictures[@]} -eq 1 ]; then
    cp "${pictures[0]}" "docs/screenshots/$name.png"
    echo "docs/screenshots/$name.png"
    continue
  fi
  # GIF delays are in hundredths of a second; the last frame stays two seconds.
  frameArgs=()
  for i in "${!pictures[@]}"; do
    if [ $((i + 1)) -lt ${#pictures[@]} ]; then
      delay=$(((times[i + 1] - times[i]) / 10))
    else
      delay=200
    fi
    frameArgs+=(-delay "$delay" "${pictures[$i]}")
  done
  convert -loop 0 "${frameArgs[@]}" -layers Optimize "docs/screenshots/$name.gif"
  echo "docs/screenshots/$name.gif"
done
