#!/usr/bin/env bash
# Builds the Debian package from a copy of this tree, checks it with lintian (no errors, no
# warnings), unpacks it into a temporary root and checks what a player gets there: the file
# list, a valid desktop entry and metainfo, the installed programs' --version, and the
# installed game starting, showing its title and ending cleanly when that window closes.
# usage: scripts/test-package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
version=1.0.0.0-1
id=org.veltora.Veltora
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The installed game keeps what it plays, and reads its settings, here: not in the home folder.
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A copy without the build trees, so the package builds from the sources alone.
mkdir "$work/veltora"
tar -C "$source_dir" -c --exclude='./build*' --exclude=./.git --exclude='./obj-*' \
  --exclude=./debian/.debhelper --exclude=./debian/veltora . | tar -C "$work/veltora" -x
if ! (cd "$work/veltora" &&
  DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1); then
  tail -n 40 "$work/build.log" >&2
  echo "FAIL: dpkg-buildpackage" >&2
  exit 1
fi
deb=$work/veltora_${version}_$(dpkg --print-architecture).deb
board_deb=$work/veltora-board_${version}_$(dpkg --print-architecture).deb
for package in "$deb" "$board_deb"; do
  [ -f "$package" ] || { echo "FAIL: no $(basename "$package")" >&2; exit 1; }
done

for package in "$deb" "$board_deb"; do
  echo "-- lintian $(basename "$package")"
  # Informational (I:) and overridden (O:) tags are shown too, for a reader to judge; the
  # overrides' reasons are in debian/*.lintian-overrides.
  lintian --display-info --show-overrides "$package" >"$work/lintian.txt" 2>&1 || true
  grep -v '^N:\|root privileges' "$work/lintian.txt" || true
  if grep -q '^[EW]: ' "$work/lintian.txt"; then
    fail "lintian reports errors or warnings on $(basename "$package")"
  fi
done

root=$work/root
dpkg-deb -x "$deb" "$root"
echo "-- installed files"
(cd "$root" && find . -type f -printf '/%P\n' | sort) | tee "$work/files.txt"
expected=(
  /usr/games/veltora
  /usr/games/veltora-replay
  /usr/libexec/veltora/veltora-replay-pictures
  "/usr/share/applications/$id.desktop"
  "/usr/share/metainfo/$id.metainfo.xml"
  "/usr/share/icons/hicolor/scalable/apps/$id.svg"
  /usr/share/man/man6/veltora.6.gz
  /usr/share/man/man6/veltora-replay.6.gz
  /usr/share/doc/veltora/copyright
  /usr/share/doc/veltora/changelog.Debian.gz
  /usr/share/lintian/overrides/veltora
)
for side in 16 24 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${side}x${side}/apps/$id.png")
done
if ! diff <(printf '%s\n' "${expected[@]}" | sort) "$work/files.txt" >"$work/files.diff"; then
  fail "the package's files differ from the list (< missing, > unexpected):"
  grep '^[<>]' "$work/files.diff" >&2 || true
fi

echo "-- validators on the installed files"
desktop-file-validate "$root/usr/share/applications/$id.desktop" 2>&1 | tee "$work/desktop.txt" ||
  fail "desktop-file-validate"
if grep -q 'error:\|warning:' "$work/desktop.txt"; then fail "desktop-file-validate"; fi
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" 2>&1 |
  tee "$work/metainfo.txt" || fail "appstreamcli validate"
if grep -q '^[EW]: ' "$work/metainfo.txt"; then fail "appstreamcli validate"; fi
grep -qx "Exec=veltora" "$root/usr/share/applications/$id.desktop" ||
  fail "the desktop entry does not start veltora from the PATH (/usr/games)"

echo "-- the installed programs"
# Far from the source tree, and without a display for --version.
got=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/games/veltora" --version) ||
  fail "veltora --version"
[ "$got" = "VELTORA 1.0.0.0" ] || fail "veltora --version said '$got'"
got=$(cd / && "$root/usr/games/veltora-replay" --version) || fail "veltora-replay --version"
[ "$got" = "veltora-replay (VELTORA) 1.0.0.0" ] || fail "veltora-replay --version said '$got'"

# --pictures finds the program that draws in /usr/libexec/veltora, beside nothing else, and
# draws without a word on standard error, even with no runtime folder set.
pictures=$(mktemp -d -p "$work")
printf 'dump\n' | (cd / && env -u XDG_RUNTIME_DIR \
  "$root/usr/games/veltora-replay" --pictures "$pictures" - >/dev/null 2>"$work/pictures.txt") ||
  fail "veltora-replay --pictures"
[ -s "$pictures/0001-Form1.png" ] || fail "veltora-replay --pictures drew no title window"
if [ -s "$work/pictures.txt" ]; then
  fail "veltora-replay --pictures wrote to standard error:"
  cat "$work/pictures.txt" >&2
fi

# Offscreen for a moment: it starts and keeps running, saying nothing.
runtime=$(mktemp -d -p "$work")
chmod 700 "$runtime"
(cd / && XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=offscreen exec "$root/usr/games/veltora" \
  2>"$work/offscreen.txt") &
pid=$!
sleep 2
if kill -0 "$pid" 2>/dev/null; then
  kill "$pid"
  wait "$pid" || true
else
  wait "$pid" || true
  fail "the installed game ended by itself offscreen"
fi
# The offscreen platform says what it cannot do (raise a window); nothing else may be said.
if grep -v '^This plugin does not support' "$work/offscreen.txt" >"$work/offscreen-rest.txt"; then
  fail "the installed game wrote to standard error offscreen:"
  cat "$work/offscreen-rest.txt" >&2
fi

# On a virtual X server with a window manager: the title window shows, the window manager
# closes it (Alt+F4), and the game ends with status 0, having said nothing on standard error.
if ! (
  # shellcheck source=tests/qt/xvfb_session.sh
  source "$source_dir/tests/qt/xvfb_session.sh"
  start_session
  game=$root/usr/games/veltora
  start_game
  close_game
  if [ -s "$work/err" ]; then
    echo "it wrote to standard error under Xvfb:" >&2
    cat "$work/err" >&2
    exit 1
  fi
); then
  fail "the installed game under Xvfb"
fi

# The board's package: its files, its program, its unit as the brief for running it says.
board_root=$work/board-root
dpkg-deb -x "$board_deb" "$board_root"
echo "-- the board's files"
(cd "$board_root" && find . -type f -printf '/%P\n' | sort) | tee "$work/board-files.txt"
board_expected=(
  /usr/bin/veltora-board
  /lib/systemd/system/veltora-board.service
  /usr/share/man/man1/veltora-board.1.gz
  /usr/share/doc/veltora-board/copyright
  /usr/share/doc/veltora-board/changelog.Debian.gz
  /usr/share/lintian/overrides/veltora-board
)
if ! diff <(printf '%s\n' "${board_expected[@]}" | sort) "$work/board-files.txt" \
  >"$work/board-files.diff"; then
  fail "the board package's files differ from the list (< missing, > unexpected):"
  grep '^[<>]' "$work/board-files.diff" >&2 || true
fi
got=$(cd / && "$board_root/usr/bin/veltora-board" --version) || fail "veltora-board --version"
[ "$got" = "veltora-board (VELTORA) 1.0.0.0" ] || fail "veltora-board --version said '$got'"
unit=$board_root/lib/systemd/system/veltora-board.service
for setting in DynamicUser=yes ProtectSystem=strict StateDirectory=veltora-board \
  LoadCredential=token:/etc/veltora-board/token; do
  grep -qx "$setting" "$unit" || fail "the unit lacks $setting"
done
if command -v systemd-analyze >/dev/null; then
  # The unit's words as systemd reads them, its program found in the unpacked root.
  sed "s|/usr/bin/veltora-board|$board_root/usr/bin/veltora-board|" "$unit" \
    >"$work/veltora-board.service"
  systemd-analyze verify --man=no "$work/veltora-board.service" >"$work/unit.txt" 2>&1 ||
    { cat "$work/unit.txt" >&2; fail "systemd-analyze verify"; }
fi
# The installed program serves, on a free port, from a database of its own.
board_db=$(mktemp -d -p "$work")
(cd / && exec "$board_root/usr/bin/veltora-board" --db "$board_db/board.sqlite" \
  --listen 127.0.0.1:0 --workers 1 >"$work/board.out" 2>"$work/board.err") &
board_pid=$!
for _ in $(seq 100); do grep -q 'listening on' "$work/board.out" && break; sleep 0.1; done
board_port=$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$work/board.out")
if [ -z "$board_port" ]; then
  fail "the installed board did not start: $(cat "$work/board.err")"
else
  got=$(python3 -c 'import sys, urllib.request
print(urllib.request.urlopen("http://127.0.0.1:" + sys.argv[1] + "/best").read().decode())' \
    "$board_port") || fail "the installed board did not answer"
  [ "$got" = "[]" ] || fail "the installed board's empty table said '$got'"
fi
kill "$board_pid" 2>/dev/null || true
wait "$board_pid" || fail "the installed board did not end cleanly on SIGTERM"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "the packages $(basename "$deb") and $(basename "$board_deb") are as expected"
