#include "arena/SplineBrick.h"
