#pragma once
// Opens a link when its button is pressed (bind Click to the button in the
// scene). Only web links (http and https) are handed to the device; any
// other link is refused with a warning, so a scene cannot make the device
// open files or run other programs through it.

#include <string>

#include "core/scene/Component.h"

class URLButton final : public Component {
  INKFIST_COMPONENT(URLButton)
 public:
  std::string url;

  // Asks the platform to open `url`; neither waits for nor checks the result.
  void Click();

  // An http or https link with a host and no spaces or control characters.
  static bool IsWebLink(const std::string& link);
};
