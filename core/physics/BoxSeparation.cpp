#include "core/physics/BoxSeparation.h"

#include <algorithm>
#include <cmath>

#include "core/math/Float4.h"
#include "core/physics/BulletMath.h"

using namespace f4;
using physics::ToF4;

namespace {

// Lanes j taken from lanes (j + 1) % 3 and (j + 2) % 3.
F4 Next(F4 v) { return Pick<1, 2, 0, 3>(v); }
F4 AfterNext(F4 v) { return Pick<2, 0, 1, 3>(v); }

}  // namespace

float BoxSeparation(const btTransform& a, const btVector3& halfA, const btTransform& b, const btVector3& halfB,
                    float within) {
  const btMatrix3x3& ra = a.getBasis();
  const btMatrix3x3& rb = b.getBasis();
  // r[i][j]: a's axis i against b's axis j. rowR[i] holds r[i][0..2],
  // colR[j] holds r[0..2][j]; t: b's centre from a's, along a's axes.
  const F4 a0 = ToF4(ra[0]), a1 = ToF4(ra[1]), a2 = ToF4(ra[2]);  // lane i: a's axis i, x, y or z
  const F4 b0 = ToF4(rb[0]), b1 = ToF4(rb[1]), b2 = ToF4(rb[2]);
  const F4 d = ToF4(b.getOrigin()) - ToF4(a.getOrigin());
  F4 rowR[3], colR[3], rowAbs[3], colAbs[3];
  rowR[0] = Splat<0>(a0) * b0 + Splat<0>(a1) * b1 + Splat<0>(a2) * b2;
  rowR[1] = Splat<1>(a0) * b0 + Splat<1>(a1) * b1 + Splat<1>(a2) * b2;
  rowR[2] = Splat<2>(a0) * b0 + Splat<2>(a1) * b1 + Splat<2>(a2) * b2;
  colR[0] = a0 * Splat<0>(b0) + a1 * Splat<0>(b1) + a2 * Splat<0>(b2);
  colR[1] = a0 * Splat<1>(b0) + a1 * Splat<1>(b1) + a2 * Splat<1>(b2);
  colR[2] = a0 * Splat<2>(b0) + a1 * Splat<2>(b1) + a2 * Splat<2>(b2);
  for (int k = 0; k < 3; ++k) {
    rowAbs[k] = Abs(rowR[k]);
    colAbs[k] = Abs(colR[k]);
  }
  const F4 t = a0 * Splat<0>(d) + a1 * Splat<1>(d) + a2 * Splat<2>(d);
  const F4 ha = ToF4(halfA), hb = ToF4(halfB);
  const F4 t0 = Splat<0>(t), t1 = Splat<1>(t), t2 = Splat<2>(t);
  const F4 ha0 = Splat<0>(ha), ha1 = Splat<1>(ha), ha2 = Splat<2>(ha);

  // Face axes: lane i of `faceA` is a's face i, lane j of `faceB` b's.
  const F4 faceA = Abs(t) - (ha + Splat<0>(hb) * colAbs[0] + Splat<1>(hb) * colAbs[1] + Splat<2>(hb) * colAbs[2]);
  const F4 tb = t0 * rowR[0] + t1 * rowR[1] + t2 * rowR[2];
  const F4 faceB = Abs(tb) - (ha0 * rowAbs[0] + ha1 * rowAbs[1] + ha2 * rowAbs[2] + hb);
  // A gap that is NaN (a pose gone bad) counts as no gap at all, here as
  // in std::max.
  float gap = -INFINITY;
  for (const F4* face : {&faceA, &faceB}) {
    for (int k = 0; k < 3; ++k) {
      gap = std::max(gap, (*face)[k]);
      if (gap > within) return gap;
    }
  }

  // Edge crosses, lane j of row i: a's edge i across b's edge j. An axis is
  // scaled by its cross's length only when its unscaled gap is positive: a
  // length is positive, so the sign holds, and one that does not separate
  // cannot lift a gap that counts. Nearly parallel edges give a cross too
  // short to trust; the face axes already cover those.
  const F4 hbNext = Next(hb), hbAfterNext = AfterNext(hb);
  const F4 haLane[3] = {ha0, ha1, ha2}, tLane[3] = {t0, t1, t2};
  F4 apart[3];
  I4 anyApart = I4{0, 0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    const F4 extent = haLane[i1] * rowAbs[i2] + haLane[i2] * rowAbs[i1] + hbNext * AfterNext(rowAbs[i]) +
                      hbAfterNext * Next(rowAbs[i]);
    apart[i] = Abs(tLane[i2] * rowR[i1] - tLane[i1] * rowR[i2]) - extent;
    anyApart |= apart[i] > F4{0, 0, 0, 0};
  }
  if (!Any3(anyApart)) return gap;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (!(apart[i][j] > 0)) continue;
      const float rij = rowR[i][j];
      const float length = std::sqrt(std::max(0.0f, 1.0f - rij * rij));
      if (length < 1e-3f) continue;
      gap = std::max(gap, apart[i][j] / length);
      if (gap > within) return gap;
    }
  }
  return gap;
}
