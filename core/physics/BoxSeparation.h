#pragma once
// How far apart two boxes are along the axis that separates them best:
// the largest gap over the fifteen candidate axes of the two boxes (their
// face normals and the crosses of their edges). Negative or zero when the
// boxes overlap or touch; positive when they are apart, and then never more
// than the true distance between them (equal to it when a face normal
// separates them).

#include <LinearMath/btTransform.h>

float BoxSeparation(const btTransform& a, const btVector3& halfA, const btTransform& b, const btVector3& halfB);
