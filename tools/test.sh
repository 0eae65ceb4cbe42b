#!/bin/bash
# Builds morwick with every test and runs them; runs the threaded tests
# under ThreadSanitizer; then builds the libFuzzer targets with clang and
# sanitizers and runs each for a bounded time. Fails when anything is left
# in the temporary folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
fuzz_seconds="${MORWICK_FUZZ_SECONDS:-20}"
bash "$root/tools/install-deps.sh"

# The tests and the fuzzers keep their temporary files in a private folder,
# which must be empty once they have run (checked at the end).
run_tmp="$(mktemp -d "${TMPDIR:-/tmp}/morwick-test-run-XXXXXX")"
trap 'rm -rf "$run_tmp"' EXIT
export TMPDIR="$run_tmp"

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORWICK_TESTS=ON > /dev/null
ninja -C "$root/build" -j "$jobs"
ctest --test-dir "$root/build" -j "$jobs" --output-on-failure --timeout 300 | tee "$root/build/ctest.log"
summary="$(grep -E 'tests passed, [0-9]+ tests failed' "$root/build/ctest.log" | tail -1)"

# --- ThreadSanitizer over the code that runs on several threads ---
# The kept threads, the counters, the name tables' layout stamps, the
# shapes kept beside compiled code, the picture writer's encoders and
# packer, the decoder thread and the conversions built on them, and the
# viewer's reading of a file and building of its panes off the window's
# thread: only the test programs that hold those tests are built, and only
# those tests run.
tsan_start=$SECONDS
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only -fsanitize=thread" -DCMAKE_C_FLAGS="-O1 -gline-tables-only -fsanitize=thread" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=thread" -DMORWICK_TESTS=ON > /dev/null
ninja -C "$root/build-tsan" -j "$jobs" test_essentials test_evaluator test_picture test_viewer
tsan_failed=0
run_tsan() {
  local program="$1" filter="$2" log="$root/build-tsan/$1.tsan.log"
  if TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" MORWICK_NO_SHELL_REGISTRATION=1 \
      MORWICK_SOURCE_DIR="$root" "$root/build-tsan/tests/$program" --gtest_filter="$filter" > "$log" 2>&1; then
    echo "tsan $program: ok"
  else
    echo "tsan $program: FAILED"; tail -60 "$log"; tsan_failed=1
  fi
}
run_tsan test_essentials 'KeptThreads.*:PerfCounters.*:PerfScope.*:PerfTimer.*:NameHashMapLayout.*'
run_tsan test_evaluator 'CompiledCodeTest.ShapesAskedByThreadsAtOnceAreOneTable'
run_tsan test_picture 'ReadyCount.*:ArrivingRows.*:PaaWriteThreads.*:DxtLevelThreads.*:PictureConvert.*:RowsStopComing.*:MipmapHalve.*'
run_tsan test_viewer 'BackgroundLoadTest.*:PaneBuildTest.*:Modes/PaneBuildModes.*'
echo "thread sanitizer: $((SECONDS - tsan_start)) s"
# --- end of the ThreadSanitizer block ---

# -O1 with line tables: quick to build, and findings still show file and line.
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" -DCMAKE_C_FLAGS="-O1 -gline-tables-only" \
  -DMORWICK_FUZZ=ON -DMORWICK_TESTS=OFF > /dev/null
ninja -C "$root/build-fuzz" -j "$jobs"
# Each target runs for a bounded time; as many at once as there are cores.
run_fuzzer() {
  local target="$1" name corpus
  name="$(basename "$target")"
  corpus="$root/build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  if "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 "$corpus" \
      > "$root/build-fuzz/$name.log" 2>&1; then
    echo "fuzz $name: ok"
  else
    echo "fuzz $name: FAILED"; tail -40 "$root/build-fuzz/$name.log"; touch "$root/build-fuzz/$name.failed"
  fi
}
export -f run_fuzzer
export root fuzz_seconds
targets=()
for target in "$root"/build-fuzz/fuzz/fuzz_*; do
  [[ -x "$target" && -f "$target" ]] && targets+=("$target")
done
rm -f "$root"/build-fuzz/*.failed
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_fuzzer "$1"' _ {}
ran=${#targets[@]}
failed="$(find "$root/build-fuzz" -maxdepth 1 -name '*.failed' | wc -l)"
echo "fuzzing: $ran targets run, $failed with findings"
# A run leaves nothing in the temporary folder.
left="$(find "$run_tmp" -mindepth 1 -maxdepth 1 | wc -l)"
if ((left > 0)); then
  echo "temporary files: $left left in the temporary folder:"
  find "$run_tmp" -mindepth 1 -maxdepth 1 | head -20
else
  echo "temporary files: none left"
fi
# The test run's own summary closes the output.
echo "$summary"
exit $((failed > 0 || tsan_failed || left > 0))
