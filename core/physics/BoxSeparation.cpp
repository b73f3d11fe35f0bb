#include "core/physics/BoxSeparation.h"

#include <algorithm>
#include <cmath>

float BoxSeparation(const btTransform& a, const btVector3& halfA, const btTransform& b, const btVector3& halfB,
                    float within) {
  const btMatrix3x3& ra = a.getBasis();
  const btMatrix3x3& rb = b.getBasis();
  // b's axes in a's frame, and b's centre from a's, in a's frame.
  float r[3][3], abs[3][3], t[3];
  const btVector3 d = b.getOrigin() - a.getOrigin();
  for (int i = 0; i < 3; ++i) {
    const btVector3 ai = ra.getColumn(i);
    t[i] = ai.dot(d);
    for (int j = 0; j < 3; ++j) {
      r[i][j] = ai.dot(rb.getColumn(j));
      abs[i][j] = std::fabs(r[i][j]);
    }
  }
  const float ha[3] = {halfA.x(), halfA.y(), halfA.z()};
  const float hb[3] = {halfB.x(), halfB.y(), halfB.z()};

  // A gap that is NaN (a pose gone bad) counts as no gap at all, here as
  // in std::max.
  float gap = -INFINITY;
  for (int i = 0; i < 3; ++i) {  // a's faces
    gap = std::max(gap, std::fabs(t[i]) - (ha[i] + hb[0] * abs[i][0] + hb[1] * abs[i][1] + hb[2] * abs[i][2]));
    if (gap > within) return gap;
  }
  for (int j = 0; j < 3; ++j) {  // b's faces
    const float tb = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    gap = std::max(gap, std::fabs(tb) - (ha[0] * abs[0][j] + ha[1] * abs[1][j] + ha[2] * abs[2][j] + hb[j]));
    if (gap > within) return gap;
  }
  // Edge crosses. An axis is scaled by its cross's length only when its
  // unscaled gap is positive: a length is positive, so the sign holds, and
  // one that does not separate cannot lift a gap that counts. Nearly
  // parallel edges give a cross too short to trust; the face axes already
  // cover those.
  float apart[3][3];
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float extent = ha[i1] * abs[i2][j] + ha[i2] * abs[i1][j] + hb[j1] * abs[i][j2] + hb[j2] * abs[i][j1];
      apart[i][j] = std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) - extent;
    }
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (!(apart[i][j] > 0)) continue;
      const float length = std::sqrt(std::max(0.0f, 1.0f - r[i][j] * r[i][j]));
      if (length < 1e-3f) continue;
      gap = std::max(gap, apart[i][j] / length);
      if (gap > within) return gap;
    }
  }
  return gap;
}
