/*
 * Defines the function declared in the header; it returns a constant 1.
 */
#include "b/B.h"

int B() { return 1; }
