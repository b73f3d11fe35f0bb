/*
 * Ties one engine to one stamped outbox and, once an address is found, to one uploader. Of binds
 * the service at first use, so the outbox is set up before StartUploads hands it over.
 * StartUploads settles address and token from its argument, the environment and the settings file.
 * Poll then moves held lines over and wakes the uploader when the append count has changed.
 */
#include "analytics/AnalyticsService.h"

#include <cstdlib>

#include "core/engine/Engine.h"
#include "core/platform/Files.h"
#include "core/platform/Log.h"

namespace {
constexpr size_t kMaxSettingsBytes = 64 * 1024;

std::string Trim(std::string s) {
  // A string of blanks only becomes empty: the first erase takes it all, and the second starts at
  // npos + 1, which is 0.
  const char* ws = " \t\r";
  s.erase(0, s.find_first_not_of(ws));
  s.erase(s.find_last_not_of(ws) + 1);
  return s;
}
}  // namespace

AnalyticsService& AnalyticsService::Of(Engine& engine) {
  AnalyticsService& s = engine.scene.Local<AnalyticsService>();
  if (!s.bound_) s.Bind(engine);
  return s;
}

void AnalyticsService::Bind(Engine& engine) {
  bound_ = true;
  dataDir_ = engine.platform.DataDir();
  stamp_ = std::make_shared<EventStamp>(engine.platform.prefs);
  // Copies of this outbox share the stamp, so the lines of all its clients draw on one sequence.
  outbox_ = AnalyticsOutbox(AnalyticsOutbox::PathIn(dataDir_), stamp_);
  if (!outbox_.Prepare()) Log::Warning("Analytics outbox folder cannot be made: " + outbox_.Path());
}

std::map<std::string, std::string> AnalyticsService::ReadSettings(const std::string& path) {
  std::map<std::string, std::string> out;
  if (!Files::Exists(path)) return out;
  std::string why;
  auto bytes = Files::ReadAll(path, kMaxSettingsBytes, &why);
  if (!bytes) {
    Log::Warning("Analytics settings " + path + " cannot be read (" + why + "); no collector is used");
    return out;
  }
  const std::string text(bytes->begin(), bytes->end());
  size_t number = 0;
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    std::string line = Trim(text.substr(at, nl - at));
    at = nl + 1;
    ++number;
    if (line.empty() || line[0] == '#') continue;
    // The first '=' splits, so a value may hold more of them: "a = b=c" gives "a" and "b=c". A key
    // given twice keeps its last value.
    const size_t eq = line.find('=');
    if (eq == std::string::npos || Trim(line.substr(0, eq)).empty()) {
      Log::Warning("Analytics settings " + path + ": line " + std::to_string(number) + " is not a key=value line");
      continue;
    }
    out[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
  }
  return out;
}

bool AnalyticsService::StartUploads(const std::string& url, UploaderConfig tuning) {
  // The old uploader goes first: its destructor ends any upload thread, so old and new do not send
  // the same lines side by side.
  uploader_.reset();
  auto settings = ReadSettings(SettingsPath(dataDir_));
  std::string where = "--analytics-url";
  tuning.url = url;
  if (const char* env = std::getenv("INKFIST_ANALYTICS_URL"); tuning.url.empty() && env && *env) {
    tuning.url = env;
    where = "INKFIST_ANALYTICS_URL";
  }
  if (tuning.url.empty()) {
    tuning.url = settings["analytics_url"];
    where = "analytics_url in " + SettingsPath(dataDir_);
  }
  if (tuning.url.empty()) return false;
  const char* env = std::getenv("INKFIST_ANALYTICS_TOKEN");
  // An empty variable counts as unset.
  tuning.token = env && *env ? env : settings["analytics_token"];
  if (outbox_.Path().empty()) {
    Log::Warning("Analytics collector not used: there is no data folder to keep the outbox in");
    return false;
  }
  std::string why;
  uploader_ = AnalyticsUploader::Start(outbox_, tuning, why);
  if (!uploader_) {
    Log::Warning("Analytics collector address from " + where + " not used: " + why + "; nothing is sent");
    return false;
  }
  Log::Info("Analytics events go to " + uploader_->Address().Base());
  return true;
}

void AnalyticsService::Poll() {
  outbox_.Flush();
  if (!uploader_) return;
  if (const uint64_t a = outbox_.Appended(); a != seenAppended_) {
    seenAppended_ = a;
    uploader_->Nudge();
  }
  uploader_->Poll();
}
