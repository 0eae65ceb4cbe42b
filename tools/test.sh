#!/bin/bash
# Builds morwick with every test and runs them; then builds the libFuzzer
# targets with clang and sanitizers and runs each for a bounded time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
fuzz_seconds="${MORWICK_FUZZ_SECONDS:-20}"
bash "$root/tools/install-deps.sh"

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORWICK_TESTS=ON > /dev/null
ninja -C "$root/build" -j "$jobs"
ctest --test-dir "$root/build" -j "$jobs" --output-on-failure --timeout 300 | tee "$root/build/ctest.log"
summary="$(grep -E 'tests passed, [0-9]+ tests failed' "$root/build/ctest.log" | tail -1)"

CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORWICK_FUZZ=ON -DMORWICK_TESTS=OFF > /dev/null
ninja -C "$root/build-fuzz" -j "$jobs"
failed=0
ran=0
for target in "$root"/build-fuzz/fuzz/fuzz_*; do
  [[ -x "$target" && -f "$target" ]] || continue
  name="$(basename "$target")"
  corpus="$root/build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  if "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 "$corpus" \
      > "$root/build-fuzz/$name.log" 2>&1; then
    echo "fuzz $name: ok"
  else
    echo "fuzz $name: FAILED"; tail -40 "$root/build-fuzz/$name.log"; failed=$((failed + 1))
  fi
  ran=$((ran + 1))
done
echo "fuzzing: $ran targets run, $failed with findings"
# The test run's own summary closes the output.
echo "$summary"
exit $((failed > 0))
