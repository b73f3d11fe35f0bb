/*
 * Turns activations and named events into outbox records under the one service name "app_events";
 * an Init must run first, since it supplies the outbox that ActivateApp and LogAppEvent append to.
 */
#include "analytics/AppEventsClient.h"

void AppEventsClient::Init(const std::string& dataDir, std::function<void()> onInitComplete,
                           std::function<void(bool)> onVisibilityChange, const std::string&) {
  outbox_ = AnalyticsOutbox(AnalyticsOutbox::PathIn(dataDir));
  visibility_ = std::move(onVisibilityChange);
  // Set before the callback runs, so that the callback can ask IsInitialized() and log at once;
  // the callback runs after a failed Prepare() too.
  initialized_ = outbox_.Prepare();
  if (onInitComplete) onInitComplete();
}

void AppEventsClient::Init(const AnalyticsOutbox& outbox, std::function<void()> onInitComplete,
                           std::function<void(bool)> onVisibilityChange) {
  outbox_ = outbox;
  visibility_ = std::move(onVisibilityChange);
  initialized_ = outbox_.Prepare();
  if (onInitComplete) onInitComplete();
}

void AppEventsClient::ActivateApp() {
  AnalyticsOutbox::Event e;
  e.service = "app_events";
  e.name = "activate_app";
  outbox_.Append(e);
}

void AppEventsClient::LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                                  const Parameters& parameters) {
  AnalyticsOutbox::Event e;
  e.service = "app_events";
  e.name = name;
  e.parameters = parameters;
  if (valueToSum) e.value = *valueToSum;
  outbox_.Append(e);
}

void AppEventsClient::SetVisible(bool shown) {
  if (visibility_) visibility_(shown);
}
