#include "core/platform/Platform.h"

#include <cstdlib>
#include <filesystem>

#include "core/platform/Files.h"
#include "core/platform/Log.h"

namespace fs = std::filesystem;

namespace {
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

bool Platform::OpenURL(const std::string& url) {
  if (urlOpener) return urlOpener(url);
  Log::Info("Open link: " + url);
  return false;
}
