#include "core/platform/Platform.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "core/platform/Files.h"
#include "core/platform/Log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace fs = std::filesystem;

namespace {
#ifdef __EMSCRIPTEN__
// Browsers refuse (and warn about) vibration before the first touch or
// click on the page, and some have no vibration at all: ask only when it
// may work, and never let a refusal reach the game.
EM_JS(void, inkfist_vibrate, (int ms), {
  try {
    if (typeof navigator === 'undefined' || typeof navigator.vibrate !== 'function') return;
    if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return;
    navigator.vibrate(ms);
  } catch (e) {
  }
});
#endif

std::string DefaultDataDir() {
#ifdef __EMSCRIPTEN__
  return "/data";
#else
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/inkfist";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/inkfist";
  return ".inkfist";
#endif
}

std::string DefaultAssetsDir() {
#ifdef __EMSCRIPTEN__
  return "/assets";
#else
  if (const char* a = std::getenv("INKFIST_ASSETS"); a && *a) return a;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
      if (fs::is_directory(dir / "assets", ec) && fs::exists(dir / "assets" / "lastDrawn.bytes", ec))
        return (dir / "assets").string();
    }
  }
  return std::string(INKFIST_SOURCE_DIR) + "/assets";
#endif
}
}  // namespace

Platform::Platform(PlatformConfig c)
    : random(c.seed),
      dataDir_(c.dataDir.empty() ? DefaultDataDir() : c.dataDir),
      assetsDir_(c.assetsDir.empty() ? DefaultAssetsDir() : c.assetsDir),
      editor_(c.editor) {
  if (!c.volatilePreferences) prefs = Preferences(dataDir_ + "/prefs.txt");
}

Platform::~Platform() = default;

const char* Platform::Version() { return INKFIST_VERSION; }

std::optional<std::vector<uint8_t>> Platform::LoadResource(const std::string& name) const {
  if (!Files::IsPlainName(name)) {
    Log::Warning("Resource name refused: " + name);
    return std::nullopt;
  }
  // The first of the two names that is there is the resource: one that is
  // there but cannot be read (too large, not a file) is not passed over.
  for (const std::string& path : {assetsDir_ + "/" + name + ".bytes", assetsDir_ + "/" + name}) {
    if (!Files::Exists(path)) continue;
    std::string why;
    if (auto b = Files::ReadAll(path, kMaxResourceBytes, &why)) return b;
    Log::Warning("Resource " + name + " cannot be read (" + why + ")");
    return std::nullopt;
  }
  return std::nullopt;
}

void Platform::Vibrate(int ms) {
  ms = std::clamp(ms, 1, 1000);
  if (vibrator) {
    vibrator(ms);
    return;
  }
#ifdef __EMSCRIPTEN__
  inkfist_vibrate(ms);
#endif
}

bool Platform::OpenURL(const std::string& url) {
  if (urlOpener) return urlOpener(url);
  Log::Info("Open link: " + url);
  return false;
}
