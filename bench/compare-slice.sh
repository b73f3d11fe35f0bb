#!/usr/bin/env bash
# The mesh split against CGAL's Polygon_mesh_processing::clip with the
# volume closed (Debian's libcgal-dev): the same 160,000-triangle sphere and
# the same plane, written by the benchmark program. Only the cut is timed on
# both sides. The game's split makes both capped pieces; the clip keeps one.
# Prints both times, then the ratio last. TIMES sets the peer's repetitions.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
inkfist_install libcgal-dev libgmp-dev libmpfr-dev >&2
inkfist_bench_build

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export INKFIST_PEER_DIR="$work"

ours="$(inkfist_bench_ms BM_PeerSplitSphere --benchmark_min_time=1)"
# The peer is built once per CGAL version, it takes about a minute.
peer_bin="${INKFIST_BENCH_BUILD:-build/release}/clip_sphere"
if [ ! -x "$peer_bin" ] || [ bench/compare-slice/ClipSphere.cpp -nt "$peer_bin" ]; then
  echo "building the CGAL clip program" >&2
  g++ -O3 -DNDEBUG -std=c++17 bench/compare-slice/ClipSphere.cpp -o "$peer_bin" -lgmp -lmpfr
fi
peer_line="$("$peer_bin" "$work/sphere.off" "$work/plane.txt" "${TIMES:-10}")"
peer="$(awk '{ print $2 }' <<<"$peer_line")"

echo "mesh: 160000 triangles, plane $(cat "$work/plane.txt"); $(nproc) cores"
printf 'inkfist MeshManipulator  %10.3f ms per split (both pieces)\n' "$ours"
printf 'CGAL clip (volume)       %10.3f ms per clip (one piece)\n' "$peer"
awk -v a="$peer" -v b="$ours" 'BEGIN { printf "ratio: %.1fx faster than CGAL clip (target 20x)\n", a / b }'
