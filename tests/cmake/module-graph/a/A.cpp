/*
 * Passes on module b's result, which makes module a depend on b.
 */
#include "b/B.h"

int A() { return B(); }
