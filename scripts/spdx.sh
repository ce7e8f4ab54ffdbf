#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source file of the project starts with its licence in one SPDX line:
#   // SPDX-License-Identifier: MIT      (C++, first line)
#   # SPDX-License-Identifier: MIT       (CMake, shell, Python: first line,
#                                         or the second after a #! line)
# Generated tables (*.inc) carry what their generator writes.
#   scripts/spdx.sh           adds the line where it is missing
#   scripts/spdx.sh --check   lists the files without it and fails (CI)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
line_cpp="// SPDX-License-Identifier: MIT"
line_hash="# SPDX-License-Identifier: MIT"
check=0
[[ "${1:-}" == "--check" ]] && check=1
missing=0

has_line() {
  head -n 2 "$1" | grep -q "SPDX-License-Identifier:"
}

add_line() {
  local file="$1" line="$2" tmp
  tmp="$(mktemp)"
  if [[ "$(head -c 2 "$file")" == "#!" ]]; then
    { head -n 1 "$file"; echo "$line"; tail -n +2 "$file"; } >"$tmp"
  else
    { echo "$line"; cat "$file"; } >"$tmp"
  fi
  cat "$tmp" >"$file"  # keeps the file's mode
  rm -f "$tmp"
}

while IFS= read -r -d '' file; do
  [[ -f "$file" ]] || continue
  case "$file" in
    *.cpp | *.h) line="$line_cpp" ;;
    *.sh | *.bash | *.py | *.cmake | */CMakeLists.txt | CMakeLists.txt | .ci/run) line="$line_hash" ;;
    *) continue ;;
  esac
  has_line "$file" && continue
  if ((check)); then
    echo "no SPDX line: $file" >&2
    missing=$((missing + 1))
  else
    add_line "$file" "$line"
  fi
done < <(git ls-files -z --cached --others --exclude-standard)

if ((check && missing > 0)); then
  echo "error: $missing source file(s) without '$line_cpp' (run scripts/spdx.sh)" >&2
  exit 1
fi
