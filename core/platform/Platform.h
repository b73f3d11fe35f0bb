#pragma once
// The platform services the game asks of the engine: the data folder, the
// packaged resources, the preference store, the random source, the
// application version, the in-editor flag, opening a link and a short
// vibration of the device.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/Preferences.h"
#include "core/platform/Random.h"

struct PlatformConfig {
  // Empty: $XDG_DATA_HOME/inkfist, else ~/.local/share/inkfist.
  std::string dataDir;
  // Empty: $INKFIST_ASSETS, else "assets" beside the program, else the
  // source tree's assets folder.
  std::string assetsDir;
  bool editor = false;
  uint64_t seed = 1;
  // Keep preferences in memory only (tests).
  bool volatilePreferences = false;
};

class Platform {
 public:
  explicit Platform(PlatformConfig config = {});
  ~Platform();
  Platform(const Platform&) = delete;

  const std::string& DataDir() const { return dataDir_; }
  const std::string& AssetsDir() const { return assetsDir_; }
  bool InEditor() const { return editor_; }
  static const char* Version();

  // The largest resource read; a larger file is refused from its size,
  // before any of it is read.
  static constexpr size_t kMaxResourceBytes = size_t(1) << 30;
  // Raw bytes of a packaged resource: "<assets>/<name>.bytes" or
  // "<assets>/<name>", the first that is there. Names that are not plain
  // file names are refused; a resource that is there but cannot be read
  // (too large, not a regular file) gives one warning and none.
  std::optional<std::vector<uint8_t>> LoadResource(const std::string& name) const;

  // Opens a link in the user's browser. The window layer installs the
  // opener; without one the request is logged.
  bool OpenURL(const std::string& url);
  std::function<bool(const std::string&)> urlOpener;

  // Asks the device for one vibration pulse of `ms` milliseconds (kept to
  // 1..1000). In the browser the page's vibration call takes it where the
  // page may vibrate (a phone's browser, after the player has touched the
  // page); elsewhere it does nothing. An installed vibrator takes the
  // request instead, anywhere.
  void Vibrate(int ms);
  std::function<void(int ms)> vibrator;

  Random random;
  Preferences prefs;

 private:
  std::string dataDir_;
  std::string assetsDir_;
  bool editor_;
};
