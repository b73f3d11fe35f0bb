#include "core/window/WindowFit.h"

#include <algorithm>

WindowFit WindowFit::For(int usableWidth, int usableHeight) {
  WindowFit fit;
  if (usableWidth <= 0 || usableHeight <= 0) return fit;
  // The tallest 9:16 window whose width and height both fit, in whole
  // steps of 9 by 16 pixels so the shape stays exact.
  const int byHeight = (usableHeight - kMarginY) / 16;
  const int byWidth = (usableWidth - kMarginX) / 9;
  const int steps = std::clamp(std::min(byHeight, byWidth), kMinHeight / 16, kPreferredHeight / 16);
  fit.width = steps * 9;
  fit.height = steps * 16;
  return fit;
}
