#!/usr/bin/env bash
# The mesh split against CGAL's Polygon_mesh_processing::clip with the
# volume closed (Debian's libcgal-dev): the same 160,000-triangle sphere and
# the same plane, written by the benchmark program. Only the cut is timed on
# both sides. The game's split makes both capped pieces; the clip keeps one.
# Prints both times, then the ratio last. TIMES sets the peer's repetitions.
# --whole times both as whole processes instead, on the same OBJ file: read
# the file, cut, write OBJ (`inkfist slice`, both pieces; the clip program,
# its one piece), the median of RUNS runs each (default 5), taken in turn.
# BEFORE=path/to/another/inkfist adds that build to the turns, as a third
# row: an earlier build's time beside this one's in the same run.
set -euo pipefail
whole=0
[ "${1:-}" = --whole ] && whole=1
cd "$(dirname "$0")/.."
source bench/lib.sh
inkfist_install libcgal-dev libgmp-dev libmpfr-dev >&2
inkfist_bench_build

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export INKFIST_PEER_DIR="$work"

if [ "$whole" = 0 ]; then
  ours="$(inkfist_bench_ms BM_PeerSplitSphere --benchmark_min_time=1)"
else
  inkfist_bench_ms BM_PeerSplitSphere --benchmark_min_time=0.01 >/dev/null  # writes the inputs
fi
# The peer is built once per CGAL version, it takes about a minute.
peer_bin="${INKFIST_BENCH_BUILD:-build/release}/clip_sphere"
if [ ! -x "$peer_bin" ] || [ bench/compare-slice/ClipSphere.cpp -nt "$peer_bin" ]; then
  echo "building the CGAL clip program" >&2
  g++ -O3 -DNDEBUG -std=c++17 bench/compare-slice/ClipSphere.cpp -o "$peer_bin" -lgmp -lmpfr
fi
if [ "$whole" = 1 ]; then
  awk 'NR == 2 { nv = $1 } NR > 2 && NR <= 2 + nv { print "v", $1, $2, $3 }
       NR > 2 + nv { print "f", $2 + 1, $3 + 1, $4 + 1 }' "$work/sphere.off" >"$work/sphere.obj"
  plane="$(tr -s ' \n' ',' <"$work/plane.txt" | sed 's/,$//')"
  game="${INKFIST_BENCH_BUILD:-build/release}/inkfist"
  cmake --build "${INKFIST_BENCH_BUILD:-build/release}" -j "$(inkfist_jobs)" --target inkfist >&2
  "$game" slice "$work/sphere.obj" --plane "$plane" --out "$work/pieces" >/dev/null  # warm the caches
  "$peer_bin" --whole "$work/sphere.obj" "$work/plane.txt" "$work/clip.obj"
  ours=0 peer=0
  runs="${RUNS:-5}"
  before="${BEFORE:-}"
  [ -z "$before" ] || "$before" slice "$work/sphere.obj" --plane "$plane" --out "$work/before" >/dev/null
  a=() b=() c=()
  for ((r = 0; r < runs; ++r)); do
    a+=("$(inkfist_whole_ms 1 "$game" slice "$work/sphere.obj" --plane "$plane" --out "$work/pieces")")
    b+=("$(inkfist_whole_ms 1 "$peer_bin" --whole "$work/sphere.obj" "$work/plane.txt" "$work/clip.obj")")
    [ -z "$before" ] || c+=("$(inkfist_whole_ms 1 "$before" slice "$work/sphere.obj" --plane "$plane" --out "$work/before")")
  done
  median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
  ours="$(median "${a[@]}")" peer="$(median "${b[@]}")"
  echo "mesh: $(grep -c '^f' "$work/sphere.obj") triangles in an OBJ file of $(stat -c %s "$work/sphere.obj") bytes; $(nproc) cores"
  echo "pieces written: inkfist $(cat "$work/pieces/"*.obj | wc -c) bytes (both), the clip $(stat -c %s "$work/clip.obj") bytes (one)"
  printf 'inkfist slice (process)  %10.3f ms (read, both pieces, write)\n' "$ours"
  printf 'CGAL clip (process)      %10.3f ms (read, one piece, write)\n' "$peer"
  [ -z "$before" ] || printf 'inkfist slice (BEFORE)   %10.3f ms (%s)\n' "$(median "${c[@]}")" "$before"
  awk -v a="$peer" -v b="$ours" 'BEGIN { printf "ratio: %.1fx faster than the CGAL clip program (target 2x)\n", a / b }'
  exit 0
fi
peer_line="$("$peer_bin" "$work/sphere.off" "$work/plane.txt" "${TIMES:-10}")"
peer="$(awk '{ print $2 }' <<<"$peer_line")"

echo "mesh: 160000 triangles, plane $(cat "$work/plane.txt"); $(nproc) cores"
printf 'inkfist MeshManipulator  %10.3f ms per split (both pieces)\n' "$ours"
printf 'CGAL clip (volume)       %10.3f ms per clip (one piece)\n' "$peer"
awk -v a="$peer" -v b="$ours" 'BEGIN { printf "ratio: %.1fx faster than CGAL clip (target 30x)\n", a / b }'
