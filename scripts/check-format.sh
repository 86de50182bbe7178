#!/usr/bin/env bash
# Fails, naming each one, when a C++ file of the repository is not as clang-format (with the
# repository's .clang-format) would write it. Usage: scripts/check-format.sh [FILE...]; without
# files, every *.cpp and *.h that git tracks (or, outside a git checkout, that the tree holds
# outside build folders). Mend with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ $# -gt 0 ]]; then
  files=("$@")
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path './build*' -prune -o -path './obj-*' -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)
fi
# One clang-format per file, several at a time; a file that does not parse counts as unformatted.
mapfile -t unformatted < <(printf '%s\0' "${files[@]}" | xargs -0 -r -P "${JOBS:-6}" -n 16 sh -c '
  for file; do clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || echo "$file"; done' sh |
  sort)
if [[ ${#unformatted[@]} -gt 0 ]]; then
  echo "clang-format: not formatted as .clang-format says (mend with clang-format -i):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "clang-format: ${#files[@]} files formatted"
