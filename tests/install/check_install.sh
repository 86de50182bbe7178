#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what lands there: every file the
# desktop needs, entry and metainfo valid and pointing at each other, icons of the right
# sizes, man pages, and the installed programs answering --version without a display.
# usage: check_install.sh BUILD_DIR APP_ID VERSION [BOARD]
# BOARD: ON when the build makes the leaderboard server, which goes to bin/ beside the game's.
set -euo pipefail
build=$1
id=$2
version=$3
board=${4:-OFF}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >/dev/null

# Where the programs go is the build's choice (bin/, or games/ for Debian).
bindir=$(cd "$prefix" && find . -type f -name veltora -perm -u+x -printf '%h\n' | head -n1)
[ -n "$bindir" ] || fail "no veltora installed"
bindir=${bindir#./}

expected=(
  "$bindir/veltora"
  "$bindir/veltora-replay"
  "libexec/veltora/veltora-replay-pictures"
  "share/applications/$id.desktop"
  "share/metainfo/$id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$id.svg"
  "share/man/man6/veltora.6"
  "share/man/man6/veltora-replay.6"
)
for side in 16 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${side}x${side}/apps/$id.png")
done
if [ "$board" = ON ]; then
  expected+=(bin/veltora-board share/man/man1/veltora-board.1)
fi
actual=$(cd "$prefix" && find . -type f -printf '%P\n' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [ "$actual" != "$wanted" ]; then
  fail "installed files differ from the list (< missing, > unexpected):"
  diff <(echo "$wanted") <(echo "$actual") | grep '^[<>]' >&2 || true
fi

# Each PNG is as big as its folder says (width and height from the IHDR chunk).
for side in 16 24 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${side}x${side}/apps/$id.png"
  [ -f "$png" ] || continue
  size=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$size" = "${side}x${side}" ] || fail "$png is $size"
done

desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
if [ -f "$desktop" ]; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate on the installed entry"
  grep -qx "Icon=$id" "$desktop" || fail "the entry's icon is not $id"
  grep -qx "Exec=veltora" "$desktop" || fail "the entry does not run veltora"
fi
if [ -f "$metainfo" ]; then
  appstreamcli validate --no-net "$metainfo" >/dev/null ||
    fail "appstreamcli validate on the installed metainfo"
  grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "no release $version in the metainfo"
fi

# The installed programs, far from the build tree and without a display.
run_installed() {
  (cd / && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@")
}
got=$(run_installed "$prefix/$bindir/veltora" --version) || fail "veltora --version failed"
[ "$got" = "VELTORA $version" ] || fail "veltora --version said '$got'"
run_installed "$prefix/$bindir/veltora" --help | grep -q '^Usage: veltora' ||
  fail "veltora --help gives no usage"
if [ "$board" = ON ]; then
  got=$(run_installed "$prefix/bin/veltora-board" --version) || fail "veltora-board --version failed"
  [ "$got" = "veltora-board (VELTORA) $version" ] || fail "veltora-board --version said '$got'"
fi
got=$(run_installed "$prefix/$bindir/veltora-replay" --version) ||
  fail "veltora-replay --version failed"
[ "$got" = "veltora-replay (VELTORA) $version" ] || fail "veltora-replay --version said '$got'"
got=$(printf 'dump\n' | run_installed "$prefix/$bindir/veltora-replay" --start 2026-07-04T12:00:00 - |
  head -n1) || true
[ "$got" = "--- t=0" ] || fail "the installed veltora-replay does not replay: '$got'"
# --pictures finds the program that draws where the install put it.
pictures=$(mktemp -d)
printf 'dump\n' | run_installed "$prefix/$bindir/veltora-replay" --pictures "$pictures" - >/dev/null ||
  fail "the installed veltora-replay --pictures failed"
[ -s "$pictures/0001-Form1.png" ] || fail "the installed veltora-replay --pictures drew no title window"
rm -rf "$pictures"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "install into $prefix: ${#expected[@]} files, all as expected"
