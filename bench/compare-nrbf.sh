#!/usr/bin/env bash
# The sketch library load against .NET's BinaryFormatter (Debian's Mono) on
# the same file: 2,000 sketches written by the game's own writer. Both sides
# read the file into memory once and time only the reading of the stream.
# Prints both times, then the ratio last. TIMES sets the peer's repetitions.
# --whole times `inkfist sketches dump` against a Mono program that reads
# the same file and prints the same text, as whole processes: the median of
# RUNS runs each (default 5), taken in turn. --sketches N makes the library
# N sketches (the first N of the 2,000) for either mode.
set -euo pipefail
whole=0 count=2000
while [ $# -gt 0 ]; do
  case "$1" in
    --whole) whole=1; shift ;;
    --sketches) count="$2"; shift 2 ;;
    *) echo "compare-nrbf: unknown option $1" >&2; exit 2 ;;
  esac
done
cd "$(dirname "$0")/.."
source bench/lib.sh
inkfist_install mono-mcs >&2
inkfist_bench_build

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export INKFIST_PEER_DIR="$work" INKFIST_PEER_SKETCHES="$count"

if [ "$whole" = 1 ]; then
  inkfist_bench_ms BM_PeerReadLibrary --benchmark_min_time=0.01 >/dev/null  # writes the library
  game="${INKFIST_BENCH_BUILD:-build/release}/inkfist"
  cmake --build "${INKFIST_BENCH_BUILD:-build/release}" -j "$(inkfist_jobs)" --target inkfist >&2
  mcs -nologo -out:"$work/DumpLibrary.exe" bench/compare-nrbf/DumpLibrary.cs
  "$game" sketches dump "$work/library.bytes" >"$work/ours.txt"
  mono "$work/DumpLibrary.exe" "$work/library.bytes" >"$work/peer.txt"
  runs="${RUNS:-5}"
  a=() b=()
  for ((r = 0; r < runs; ++r)); do
    a+=("$(inkfist_whole_ms 1 "$game" sketches dump "$work/library.bytes")")
    b+=("$(inkfist_whole_ms 1 mono "$work/DumpLibrary.exe" "$work/library.bytes")")
  done
  median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
  ours="$(median "${a[@]}")" peer="$(median "${b[@]}")"
  echo "library: $(stat -c %s "$work/library.bytes") bytes, $count sketches; text: inkfist $(stat -c %s "$work/ours.txt") bytes, Mono $(stat -c %s "$work/peer.txt") bytes; $(nproc) cores"
  printf 'inkfist sketches dump (process)  %10.3f ms\n' "$ours"
  printf 'Mono dump program (process)      %10.3f ms\n' "$peer"
  awk -v a="$peer" -v b="$ours" 'BEGIN { printf "ratio: %.1fx faster than the Mono dump program (target 10x)\n", a / b }'
  exit 0
fi

ours="$(inkfist_bench_ms BM_PeerReadLibrary --benchmark_min_time=1)"
mcs -nologo -out:"$work/LoadLibrary.exe" bench/compare-nrbf/LoadLibrary.cs
peer_line="$(mono "$work/LoadLibrary.exe" "$work/library.bytes" "${TIMES:-10}")"
peer="$(awk '{ print $2 }' <<<"$peer_line")"
sketches="$(awk '{ print $4 }' <<<"$peer_line")"
[ "$sketches" = "$count" ] || { echo "compare-nrbf: the peer read $sketches sketches, not $count" >&2; exit 1; }

echo "library: $(stat -c %s "$work/library.bytes") bytes, $count sketches; $(nproc) cores"
printf 'inkfist NrbfReader      %10.3f ms per load\n' "$ours"
printf 'BinaryFormatter (Mono)  %10.3f ms per load\n' "$peer"
awk -v a="$peer" -v b="$ours" 'BEGIN { printf "ratio: %.1fx faster than BinaryFormatter (target 150x on 2,000 sketches, 80x on 40)\n", a / b }'
