#!/usr/bin/env bash
# The sketch library load against .NET's BinaryFormatter (Debian's Mono) on
# the same file: 2,000 sketches written by the game's own writer. Both sides
# read the file into memory once and time only the reading of the stream.
# Prints both times, then the ratio last. TIMES sets the peer's repetitions.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
inkfist_install mono-mcs >&2
inkfist_bench_build

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export INKFIST_PEER_DIR="$work"

ours="$(inkfist_bench_ms BM_PeerReadLibrary --benchmark_min_time=1)"
mcs -nologo -out:"$work/LoadLibrary.exe" bench/compare-nrbf/LoadLibrary.cs
peer_line="$(mono "$work/LoadLibrary.exe" "$work/library.bytes" "${TIMES:-10}")"
peer="$(awk '{ print $2 }' <<<"$peer_line")"
sketches="$(awk '{ print $4 }' <<<"$peer_line")"
[ "$sketches" = 2000 ] || { echo "compare-nrbf: the peer read $sketches sketches, not 2000" >&2; exit 1; }

echo "library: $(stat -c %s "$work/library.bytes") bytes, 2000 sketches; $(nproc) cores"
printf 'inkfist NrbfReader      %10.3f ms per load\n' "$ours"
printf 'BinaryFormatter (Mono)  %10.3f ms per load\n' "$peer"
awk -v a="$peer" -v b="$ours" 'BEGIN { printf "ratio: %.1fx faster than BinaryFormatter (target 100x)\n", a / b }'
