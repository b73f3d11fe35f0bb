#pragma once
// The analytics of one engine: the one outbox every client of it writes
// (stamped with the install, the sequence and this launch's session), and
// the uploader once a collector is configured. Without a collector nothing
// leaves the machine.
//
// Where the collector is: `--analytics-url`, else the environment variable
// INKFIST_ANALYTICS_URL (the browser page sets it from its own settings),
// else the setting "analytics_url" in the data folder's analytics settings
// file (SettingsPath(); "key=value" lines, '#' starts a comment). The write
// token: the environment variable INKFIST_ANALYTICS_TOKEN, else the
// setting "analytics_token". The token is never logged.
//
// Kept by the engine's scene (across loads) and made at first use; main
// thread only.

#include <map>
#include <memory>
#include <string>

#include "analytics/AnalyticsOutbox.h"
#include "analytics/AnalyticsUploader.h"

class Engine;

class AnalyticsService {
 public:
  static AnalyticsService& Of(Engine& engine);

  AnalyticsOutbox Outbox() const { return outbox_; }

  // Starts sending to the collector the command line names (`url`) or, when
  // it names none, the environment or the settings do. No collector: false and nothing logged.
  // A bad address or an unsafe token: false and one logged error naming
  // where the address came from; the game plays on and nothing is sent.
  bool StartUploads(const std::string& url, UploaderConfig tuning = {});
  // Every frame: writes lines held back while the uploader had the outbox
  // and tells the uploader about new ones. Never waits.
  void Poll();
  AnalyticsUploader* Uploader() const { return uploader_.get(); }

  static std::string SettingsPath(const std::string& dataDir) { return dataDir + "/analytics-settings.txt"; }
  // The settings file's "key=value" lines; a missing file reads as none, a
  // damaged one costs a warning.
  static std::map<std::string, std::string> ReadSettings(const std::string& path);

 private:
  void Bind(Engine& engine);
  bool bound_ = false;
  std::string dataDir_;
  std::shared_ptr<EventStamp> stamp_;
  AnalyticsOutbox outbox_;
  std::unique_ptr<AnalyticsUploader> uploader_;
  uint64_t seenAppended_ = 0;
};
