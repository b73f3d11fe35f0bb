/*
 * Hands a subscription from token to token and ends it at most once, because the id is swapped for
 * 0 as it is taken.
 */
#include "core/scene/Subscription.h"

#include <utility>

Subscription::Subscription(Subscription&& o) noexcept
    : source_(std::move(o.source_)), id_(std::exchange(o.id_, 0)) {}

Subscription& Subscription::operator=(Subscription&& o) noexcept {
  if (this != &o) {
    Release();
    source_ = std::move(o.source_);
    id_ = std::exchange(o.id_, 0);
  }
  return *this;
}

Subscription& Subscription::operator=(const Subscription& o) {
  // Copies are none: assigning one only ends what this token held.
  if (this != &o) Release();
  return *this;
}

void Subscription::Release() {
  // Cleared before the call, so a nested Release finds nothing left to end.
  const uint64_t id = std::exchange(id_, 0);
  std::shared_ptr<Source> source = source_.lock();
  source_.reset();
  if (id && source) source->Release(id);
}
