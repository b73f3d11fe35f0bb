#pragma once
// The social network's app-event client: named app events with a table of
// string parameters, and app activations, written to the outbox for
// sending. Nothing comes back.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analytics/AnalyticsOutbox.h"

class AppEventsClient {
 public:
  using Parameters = std::vector<std::pair<std::string, std::string>>;

  bool IsInitialized() const { return initialized_; }
  // Sets the client up on the outbox in `dataDir` (the platform's data
  // folder) and then calls `onInitComplete` once (before returning: there
  // is nothing to wait for). The client counts as initialised when its
  // outbox folder exists or could be made. Events before Init are dropped
  // with a warning.
  // `onVisibilityChange` is kept and called when the game is hidden or
  // shown; `authResponse` is passed through unused.
  void Init(const std::string& dataDir, std::function<void()> onInitComplete,
            std::function<void(bool)> onVisibilityChange, const std::string& authResponse = {});
  // The same on an outbox shared with others (AnalyticsService).
  void Init(const AnalyticsOutbox& outbox, std::function<void()> onInitComplete,
            std::function<void(bool)> onVisibilityChange);
  void ActivateApp();
  void LogAppEvent(const std::string& name, std::optional<float> valueToSum, const Parameters& parameters);

  // The window layer tells the client when the game is shown or hidden.
  void SetVisible(bool shown);
  const AnalyticsOutbox& Outbox() const { return outbox_; }

 private:
  AnalyticsOutbox outbox_;
  std::function<void(bool)> visibility_;
  bool initialized_ = false;
};
