#!/usr/bin/env bash
# The arena frame of this tree against another build of the game, side by
# side in one run: BM_ArenaFrameFixed (every fighter on the level's floor)
# and BM_ArenaFrameSpread (a floor that grows with the fighters) at each
# size, the two programs taking turns, REPS rounds (default 3), the best
# time of each kept. Then the headless bot on one seed, timed the same way.
#   INKFIST_OLD_BUILD=/path/to/other/build/release bench/compare-arena.sh
# FIGURE=cpu_ms_per_frame compares the thread's processor time instead of
# the wall clock (steadier on a machine others share); the bot is then timed
# by the processor time of the whole program.
# The other build needs the two benchmarks (copy bench/ArenaFrameBench.cpp
# into it if it predates them); one it lacks is shown as missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
old="${INKFIST_OLD_BUILD:?set INKFIST_OLD_BUILD to the other build folder}"
inkfist_bench_build
new_bench="$INKFIST_BENCH_BIN"
new_dir="$(dirname "$(dirname "$new_bench")")"
cmake --build "$new_dir" -j "$(inkfist_jobs)" --target inkfist >&2
reps="${REPS:-3}"
figure="${FIGURE:-ms_per_frame}"
sizes="6 12 24 48 96 192"

frame_ms() {  # program benchmark size -> ms per frame (nothing when the program lacks it)
  "$1" --benchmark_filter="^$2/$3/real_time\$" --benchmark_format=csv 2>/dev/null |
    awk -F, -v want="$2" -v figure="$figure" 'NR > 1 && index($1, want) { for (i = 1; i <= NF; ++i) if (h[i] == figure) print $i }
             NR == 1 { for (i = 1; i <= NF; ++i) { h[i] = $i; gsub(/"/, "", h[i]) } }' || true
}
best() { sort -g | sed '/^$/d' | head -1; }
fit() {  # least squares of log(time) on log(N); "-" with fewer than two sizes
  awk 'NF == 2 { x = log($1); y = log($2); n++; sx += x; sy += y; sxx += x * x; sxy += x * y }
       END { if (n < 2) print "-"; else printf "%.3f", (n * sxy - sx * sy) / (n * sxx - sx * sx) }'
}

echo "$(nproc) cores; $(uname -m); best of $reps; $figure; old: $old"
for bench in BM_ArenaFrameFixed BM_ArenaFrameSpread; do
  echo "$bench"
  printf '%8s %12s %12s %8s\n' fighters "old ms/frame" "new ms/frame" speedup
  fit_old="" fit_new=""
  for n in $sizes; do
    o="" w=""
    for _ in $(seq "$reps"); do
      o+="$(frame_ms "$old/bench/inkfist_bench" "$bench" "$n")"$'\n'
      w+="$(frame_ms "$new_bench" "$bench" "$n")"$'\n'
    done
    o="$(best <<<"$o")"
    w="$(best <<<"$w")"
    if [ -n "$o" ]; then
      printf '%8d %12.3f %12.3f %7.2fx\n' "$n" "$o" "$w" "$(awk -v a="$o" -v b="$w" 'BEGIN { print a / b }')"
      fit_old+="$n $o"$'\n'
    else
      printf '%8d %12s %12.3f %8s\n' "$n" missing "$w" -
    fi
    fit_new+="$n $w"$'\n'
  done
  echo "growth: old N^$(fit <<<"$fit_old"), new N^$(fit <<<"$fit_new") (time per frame, log-log least squares)"
done

bot() {  # program -> "seconds frames": frames are the levels' game seconds at 60 a second
  local out start end times
  times="$(mktemp)"
  start="$(date +%s.%N)"
  out="$(
    TIMEFORMAT='%U %S'
    { time "$1" --headless --bot --levels 5 --seed 1 2>/dev/null; } 2>"$times"
  )"
  end="$(date +%s.%N)"
  if [ "$figure" = cpu_ms_per_frame ]; then
    start=0
    end="$(awk '{ print $1 + $2 }' "$times")"
  fi
  rm -f "$times"
  awk -v s="$start" -v e="$end" '/^level/ { g += $NF } END { printf "%.3f %d\n", e - s, g * 60 + 0.5 }' <<<"$out"
}
bo="" bn=""
for _ in $(seq "$reps"); do
  bo+="$(bot "$old/inkfist")"$'\n'
  bn+="$(bot "$new_dir/inkfist")"$'\n'
done
bo="$(sort -g <<<"${bo%$'\n'}" | head -1)"
bn="$(sort -g <<<"${bn%$'\n'}" | head -1)"
rate() { awk '{ printf "%.0f", $2 / $1 }' <<<"$1"; }
echo "bot --levels 5 --seed 1: old ${bo% *} s for ${bo#* } frames ($(rate "$bo") frames/s)," \
  "new ${bn% *} s for ${bn#* } frames ($(rate "$bn") frames/s)"
awk -v a="$(rate "$bo")" -v b="$(rate "$bn")" 'BEGIN { printf "bot speedup: %.2fx frames per second\n", b / a }'
