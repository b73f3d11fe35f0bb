# Shared by scripts/bench and the comparison scripts (sourced). Builds the
# benchmark program in release and installs the Debian packages it needs.
# INKFIST_BENCH_BUILD names another build folder (default build/release).

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/deps.sh"

inkfist_bench_build() {
  inkfist_install >&2
  local dir="${INKFIST_BENCH_BUILD:-build/release}"
  if [ "$dir" = build/release ]; then
    cmake --preset release -DINKFIST_BENCH=ON >/dev/null
  else
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DINKFIST_BENCH=ON >/dev/null
  fi
  cmake --build "$dir" -j "$(inkfist_jobs)" --target inkfist_bench >&2
  INKFIST_BENCH_BIN="$dir/bench/inkfist_bench"
}

# The real time of one benchmark in milliseconds (its time unit must be ms).
inkfist_bench_ms() {
  local filter="$1"
  shift
  "$INKFIST_BENCH_BIN" --benchmark_filter="^${filter}\$" --benchmark_format=csv "$@" 2>/dev/null |
    awk -F, -v want="\"$filter\"" '$1 == want && $5 == "ms" { print $3; found = 1 } END { exit !found }'
}

# The median wall time in milliseconds of RUNS runs of a whole command (its
# output thrown away), for timing tools as whole processes.
inkfist_whole_ms() {
  local runs="$1"
  shift
  local times=() t0 t1
  for ((i = 0; i < runs; ++i)); do
    t0=$(date +%s%N)
    "$@" >/dev/null
    t1=$(date +%s%N)
    times+=($(((t1 - t0) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { printf "%.3f\n", a[int((NR + 1) / 2)] / 1000 }'
}
