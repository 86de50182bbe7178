#!/bin/sh
# The veltora-replay(6) page's examples run as printed: the page rendered as a reader sees
# it, each indented block of its EXAMPLES section pasted into a shell in a fresh folder, with
# the built tools first on PATH. Each must exit 0, say nothing on standard error and print
# the dump it asks for.
# Usage: man_examples.sh PAGE BINDIR
set -eu
page=$1
bindir=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

MANWIDTH=80 LC_ALL=C.UTF-8 man -P cat -l "$page" > "$work/page.txt"
# The blocks: lines indented deeper than the section's prose, one block per run of them.
awk -v dir="$work" '
  /^EXAMPLES/ { inside = 1; next }
  /^[^ ]/ { inside = 0 }
  inside && /^              / { if (!open) { ++n; open = 1 } print > (dir "/example" n ".sh"); next }
  { open = 0 }
' "$work/page.txt"

count=0
for example in "$work"/example*.sh; do
  [ -e "$example" ] || break
  count=$((count + 1))
  run="$work/run$count"
  mkdir "$run"
  if ! (cd "$run" && PATH="$bindir:$PATH" sh -e "$example" > "$run.out" 2> "$run.err"); then
    echo "example $count failed:" >&2
    cat "$example" "$run.err" >&2
    exit 1
  fi
  if [ -s "$run.err" ] || ! grep -qx -- '--- t=4500' "$run.out"; then
    echo "example $count did not print its dump alone:" >&2
    cat "$example" "$run.err" >&2
    exit 1
  fi
done
if [ "$count" -ne 2 ]; then
  echo "expected the page's 2 examples, found $count" >&2
  exit 1
fi
# The second one saved its pictures where it says.
[ -s "$work/run2/shots/0001-frmMain.png" ] || { echo "no picture in shots/" >&2; exit 1; }
echo "the page's $count examples ran as printed"
