#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The checks that read the code without running it:
#   scripts/check-code.sh format [--fix]   every C++ file as .clang-format lays it out
#                                          (--fix rewrites the files that differ)
#   scripts/check-code.sh cppcheck BUILD   cppcheck over the build's compile commands
# The formatter is pinned to clang-format 14 (Debian 12's; scripts/install-deps.sh
# installs it): another version lays out a few constructs differently.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

format() {
  local tool=clang-format-14 files
  command -v "$tool" >/dev/null || { echo "error: $tool is missing (scripts/install-deps.sh --test)" >&2; exit 1; }
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
  if [[ "${1:-}" == "--fix" ]]; then
    "$tool" -i "${files[@]}"
    return
  fi
  local bad=()
  for f in "${files[@]}"; do
    "$tool" --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
  done
  if [[ ${#bad[@]} -gt 0 ]]; then
    printf 'error: not laid out as .clang-format says: %s\n' "${bad[@]}" >&2
    echo "(scripts/check-code.sh format --fix rewrites them)" >&2
    exit 1
  fi
  echo "${#files[@]} files laid out as .clang-format says"
}

cppcheck_build() {
  local build="${1:?a build folder with compile_commands.json}"
  # Checks: real faults (warning) and what costs time or differs between
  # machines (performance, portability); style is left to review.
  # Each finding the tool gets wrong is suppressed in place with its reason;
  # the one below cannot be: cppcheck 2.10 stops on the chrono literal 60s in
  # tests/window_play_test.cpp with an internal error (no finding).
  local out
  out="$(cppcheck --quiet --project="$build/compile_commands.json" --library=googletest \
    --enable=warning,performance,portability --std=c++20 --inline-suppr -j "$(nproc)" \
    --suppress=missingIncludeSystem --suppress='*:/usr/*' \
    --suppress='cppcheckError:*window_play_test.cpp' \
    2>&1 || true)"
  if grep -qE ': (error|warning|performance|portability):' <<<"$out"; then
    echo "$out" >&2
    echo "error: cppcheck reports the findings above" >&2
    exit 1
  fi
  echo "cppcheck: no finding"
}

case "${1:-}" in
  format) shift; format "$@" ;;
  cppcheck) shift; cppcheck_build "$@" ;;
  *) echo "usage: scripts/check-code.sh format [--fix] | cppcheck BUILD" >&2; exit 64 ;;
esac
