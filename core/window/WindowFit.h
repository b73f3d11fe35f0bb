#pragma once
// The size of the game's default window: phone-shaped (9 by 16), as large
// as kPreferred, and small enough to fit the display's usable area (the
// screen less task bars) in both directions with room for the window's
// frame and title bar. Pure arithmetic, so every screen shape can be
// tested without a display.

struct WindowFit {
  static constexpr int kPreferredWidth = 540, kPreferredHeight = 960;
  // Room left for the frame and title bar, pixels.
  static constexpr int kMarginX = 40, kMarginY = 80;
  // Never smaller than this, whatever the display says.
  static constexpr int kMinWidth = 180, kMinHeight = 320;

  int width = kPreferredWidth, height = kPreferredHeight;

  // For a usable area of `usableWidth` by `usableHeight` pixels; either 0 or
  // less (the display did not say) gives the preferred size.
  static WindowFit For(int usableWidth, int usableHeight);
};
