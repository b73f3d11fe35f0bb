#pragma once
// An event with any number of subscribers, called in the order they
// subscribed. Every subscription has a token (Subscription) that its
// subscriber keeps; the subscription lasts as long as the token, so nobody
// clears another's subscribers and nothing outlives the one who asked.
//
// Firing calls the list as it stood when the firing began: a subscription
// made or ended from inside a call takes effect from the next firing. Each
// call gets its own copy of the arguments when the callback takes them by
// value. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/scene/Subscription.h"

template <class... Args>
class Event {
 public:
  using Callback = std::function<void(Args...)>;

  Event() : list_(std::make_shared<List>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // A token that is none when `fn` is empty.
  [[nodiscard]] Subscription Subscribe(Callback fn) {
    if (!fn) return {};
    const uint64_t id = list_->next++;
    list_->subs.push_back({id, std::move(fn)});
    return Subscription(list_, id);
  }

  size_t Count() const { return list_->subs.size(); }

  void Fire(const std::decay_t<Args>&... args) const {
    if (list_->subs.empty()) return;
    const std::vector<Sub> snapshot = list_->subs;
    for (const Sub& s : snapshot) s.fn(args...);
  }

 private:
  struct Sub {
    uint64_t id;
    Callback fn;
  };
  struct List final : Subscription::Source {
    std::vector<Sub> subs;
    uint64_t next = 1;
    void Release(uint64_t id) override {
      std::erase_if(subs, [id](const Sub& s) { return s.id == id; });
    }
  };
  std::shared_ptr<List> list_;
};
