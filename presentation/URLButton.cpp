/*
 * Checks a link character by character and passes it to the platform unchanged only if the check
 * succeeds.
 */
#include "presentation/URLButton.h"

#include <cctype>

#include "core/engine/Engine.h"
#include "core/platform/Log.h"

bool URLButton::IsWebLink(const std::string& link) {
  auto startsWith = [&](const char* prefix) {
    size_t n = std::char_traits<char>::length(prefix);
    if (link.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(link[i])) != prefix[i]) return false;
    return true;
  };
  size_t rest;
  if (startsWith("https://")) {
    rest = 8;
  } else if (startsWith("http://")) {
    rest = 7;
  } else {
    return false;
  }
  if (rest >= link.size() || link[rest] == '/' || link[rest] == '?' || link[rest] == '#') return false;  // no host
  // Reading bytes as unsigned keeps values from 0x80 up out of the control range.
  for (unsigned char c : link)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

void URLButton::Click() {
  if (!IsWebLink(url)) {
    Log::Warning("Link refused, not a web link: \"" + url + "\"");
    return;
  }
  GetEngine().platform.OpenURL(url);
}
