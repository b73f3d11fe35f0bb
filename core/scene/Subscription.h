#pragma once
// The token of one subscriber to an Event. While the token lives the
// subscriber is called; destroying it, assigning over it or Release() ends
// the subscription. A component keeps its tokens as fields, so its
// subscriptions end when it is deleted: with its node, or when a scene load
// clears the old scene (before the new scene's creation hooks run).
//
// Move-only in spirit: a moved-from token is none. A copy is none too, so
// that a cloned component does not share its template's subscriptions; the
// copy subscribes for itself in its own start hook. A token may outlive its
// event; releasing it then does nothing.

#include <cstdint>
#include <memory>

class Subscription {
 public:
  // What an event gives its tokens: ends subscription `id`.
  class Source {
   public:
    virtual ~Source() = default;
    virtual void Release(uint64_t id) = 0;
  };

  Subscription() = default;
  Subscription(std::weak_ptr<Source> source, uint64_t id) : source_(std::move(source)), id_(id) {}
  ~Subscription() { Release(); }

  Subscription(Subscription&& o) noexcept;
  Subscription& operator=(Subscription&& o) noexcept;
  Subscription(const Subscription&) {}
  Subscription& operator=(const Subscription& o);

  // Ends the subscription, from the event's next firing on; the token is
  // none afterwards.
  void Release();
  // Whether the token still holds a subscription to an event that exists.
  explicit operator bool() const { return id_ != 0 && !source_.expired(); }

 private:
  std::weak_ptr<Source> source_;
  uint64_t id_ = 0;
};
