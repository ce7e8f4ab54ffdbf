#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and runs every test: a warning-free g++ build with the unit
# and end-to-end tests, a Release build with its Debian package checked as a
# distribution would check it, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer with clang, and a short run of every fuzzer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" --test
jobs="$(nproc)"
# Each step says what it took when the next begins (and the last at the end),
# so a slow step shows in CI's log.
step_name="" step_start=$SECONDS run_start=$SECONDS
step() {
  [[ -n "$step_name" ]] && echo "   ($((SECONDS - step_start)) s: $step_name)"
  step_name="$1" step_start=$SECONDS
  echo "== $1"
}

step "every source file has its SPDX licence line"
"$root/scripts/spdx.sh" --check

step "SDL stays inside host/sdl"
if grep -rlE '#\s*include\s*[<"]SDL' "$root" --include='*.cpp' --include='*.h' \
     --exclude-dir='build*' --exclude-dir=.git | grep -v "^$root/host/sdl/"; then
  echo "error: the files above include SDL outside host/sdl" >&2
  exit 1
fi

step "layering: program/ -> pc/pc.h and numeric/ only, pc/ -> no game/demo/host/app, no cycle between folders"
python3 "$root/scripts/depgraph.py" includes

step "every C++ file laid out as .clang-format says"
"$root/scripts/check-code.sh" format

step "g++ build"
cmake -S "$root" -B "$root/build-test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc -DZELKAROO_WERROR=ON
cmake --build "$root/build-test" -j "$jobs"
step "link graph of the program's object files: no cycle between folders, no circle of 6+ files"
python3 "$root/scripts/depgraph.py" links "$root/build-test"
step "cppcheck over the build's compile commands"
"$root/scripts/check-code.sh" cppcheck "$root/build-test"
step "g++ build: unit and end-to-end tests"
ctest --test-dir "$root/build-test" --output-on-failure -j "$jobs"

step "the unit tests once more, all in one process in a shuffled order"
# ctest gives each test a process of its own; here state that one test (or
# one run of the machine) leaves behind for the next shows. The same seed
# (--gtest_random_seed) repeats the order.
seed="${ZELKAROO_SHUFFLE_SEED:-$((RANDOM % 99999 + 1))}"
echo "order seed $seed (ZELKAROO_SHUFFLE_SEED=$seed repeats it)"
(cd "$root/build-test/tests" && XDG_CONFIG_HOME="$root/build-test/test-config" \
  ./zelkaroo_tests --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1)

step "Release build (-O3, warnings as errors), the Debian package and its checks"
ZELKAROO_WERROR=ON ZELKAROO_DEB_TESTS=ON "$root/scripts/package.sh"
"$root/scripts/check-package.sh" "$(ls "$root"/build-deb/package/*.deb)" "$root"

step "clang build with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DZELKAROO_WERROR=ON \
  -DZELKAROO_SANITIZE=ON -DZELKAROO_FUZZ=ON -DZELKAROO_BENCH=OFF
cmake --build "$root/build-asan" -j "$jobs"
# Leaks that system libraries keep to the end are listed, one reason each,
# in tests/lsan.supp; the game's own code has none there.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"

step "fuzzers, a short run each on their seed corpus"
for fuzzer in "$root"/build-asan/fuzz/*_fuzz; do
  [[ -x "$fuzzer" ]] || continue
  name="$(basename "$fuzzer")"
  corpus="$root/fuzz/corpus/${name%_fuzz}"
  work="$(mktemp -d)"
  [[ -d "$corpus" ]] && cp -r "$corpus"/. "$work"/
  "$fuzzer" -max_total_time="${FUZZ_SECONDS:-30}" -rss_limit_mb=2048 "$work"
  rm -rf "$work"
done
step "the browser build, played in headless Chromium"
"$root/scripts/web-test.sh" "$root/build-test/zelkaroo"
step "the hall of fame's page in headless Chromium: its tables, an entry's demo played, a game sent from the page"
node "$root/tests/web/board_page_test.mjs" --board "$root/build-test/zelkaroo-board" \
  --game "$root/build-test/zelkaroo" --web "$root/build-web" --root "$root"

# The same game on other machines: cross builds whose unit tests, stored
# demos, long runs and golden game run under emulation and must give the
# x86-64 results byte for byte (ZELKAROO_CROSS_TARGETS="" leaves them out).
cross="${ZELKAROO_CROSS_TARGETS-aarch64 windows}"
if [[ -n "$cross" ]]; then
  step "cross builds under emulation: $cross"
  # shellcheck disable=SC2086
  "$root/scripts/cross-test.sh" $cross
fi
step "all tests passed"
echo "   (all in $((SECONDS - run_start)) s)"
