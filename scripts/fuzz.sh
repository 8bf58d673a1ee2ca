#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, ASan, UBSan) and runs
# each on its corpus, seeded from the assets and the tests' data.
#   scripts/fuzz.sh                  every target for 60 s
#   scripts/fuzz.sh --seconds N      every target for N seconds
#   scripts/fuzz.sh --runs N         every target for N executions
#                                    (with --seconds too: whichever comes first)
#   scripts/fuzz.sh --target NAME    only that target (fuzz_scene_file, ...)
#   scripts/fuzz.sh --jobs N         N targets at a time (default 1)
#   scripts/fuzz.sh --no-build       use the targets as built
# Corpora grow in build/fuzz/corpus/TARGET; a finding stops its target,
# is kept in build/fuzz/findings/TARGET/ and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="" runs="" only="" jobs=1 build=1
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --target) only="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --no-build) build=0; shift ;;
    *) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

targets=(fuzz_scene_file fuzz_game_file fuzz_input_script fuzz_store_file)
[ -n "$only" ] && targets=("$only")
out=build/fuzz
if [ "$build" = 1 ]; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j4 --target "${targets[@]}" haul
fi

seed() {  # seed TARGET: fills an empty corpus folder
  local dir="$out/corpus/$1"
  mkdir -p "$dir"
  [ -n "$(ls -A "$dir")" ] && return 0
  case "$1" in
    fuzz_scene_file) cp assets/scenes/*.json assets/prefabs/*.json tests/data/assets/scenes/*.json \
                        tests/data/assets/prefabs/*.json "$dir"/ ;;
    fuzz_game_file) cp assets/games/*.json tests/data/assets/games/*.json "$dir"/ ;;
    fuzz_input_script) cp assets/demos/*.txt "$dir"/
                       printf '0 down 1 2\n0.5 move 3 4\n1 up\n2 tap 540 960\n3 press start\n4 key Space down\n' > "$dir/verbs.txt" ;;
    fuzz_store_file)
      local h="$out/haul"
      "$h" store --store "$dir/plain.db" set Money int 1200 >/dev/null
      "$h" store --store "$dir/plain.db" set Fill float 0.5 >/dev/null
      : > "$dir/empty.db"
      printf 'SQLite format 3\0' > "$dir/header-only.db" ;;
  esac
}

run() {  # run TARGET
  local t="$1" log="$out/findings/$1/log.txt"
  mkdir -p "$out/findings/$t"
  seed "$t"
  local limit=()
  [ -n "$seconds" ] && limit+=(-max_total_time="$seconds")
  [ -n "$runs" ] && limit+=(-runs="$runs")
  [ ${#limit[@]} -eq 0 ] && limit=(-max_total_time=60)
  local dict=() tmp="${TMPDIR:-/tmp}" maxlen=65536
  case "$t" in fuzz_scene_file|fuzz_game_file) dict=(-dict=fuzz/json.dict) ;; esac
  # The store target writes a file per input: a memory file system makes it
  # several times faster. Its inputs stay within 16 KiB (four 4-KiB pages, or
  # 32 of the smallest size): every path of the store's reader is reached in
  # that, and each input costs SQLite less work.
  if [ "$t" = fuzz_store_file ]; then
    [ -d /dev/shm ] && [ -w /dev/shm ] && tmp=/dev/shm
    maxlen=16384
  fi
  # Short allocation stacks and a smaller quarantine: about 1.5 times the
  # executions per second; a finding still shows its own full stack.
  local asan=detect_leaks=1:allocator_may_return_null=1:malloc_context_size=3:quarantine_size_mb=16
  if TMPDIR="$tmp" ASAN_OPTIONS="$asan" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$out/$t" "${limit[@]}" "${dict[@]}" -max_len="$maxlen" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$out/findings/$t/" "$out/corpus/$t" >"$log" 2>&1; then
    local n s
    n=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    s=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    echo "fuzz $t: $n executions ($s a second), no finding"
  else
    echo "fuzz $t: FINDING, see $log and $out/findings/$t/" >&2
    tail -30 "$log" >&2
    return 1
  fi
}

status=0
pids=()
for t in "${targets[@]}"; do
  run "$t" & pids+=($!)
  if [ "${#pids[@]}" -ge "$jobs" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
