#pragma once
// How far apart two boxes are along the axis that separates them best:
// the largest gap over the fifteen candidate axes of the two boxes (their
// face normals and the crosses of their edges). Positive when they are
// apart, and then never more than the true distance between them (equal to
// it when a face normal separates them).
//
// Only a gap in (0, within] is worked out in full. Past `within` the answer
// is the first axis's gap found to be past it; when the boxes overlap or
// touch it is zero or less, and how much less tells nothing (edge axes that
// do not separate are not measured). Give `within` at zero or more.

#include <LinearMath/btTransform.h>

float BoxSeparation(const btTransform& a, const btVector3& halfA, const btTransform& b, const btVector3& halfB,
                    float within);
