/*
 * Declares the function through which other modules, such as a, use b.
 */
#pragma once

int B();
