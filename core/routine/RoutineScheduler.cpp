#include "core/routine/RoutineScheduler.h"

#include <algorithm>
#include <cmath>

#include "core/platform/Log.h"
#include "core/scene/Component.h"

namespace {
// An error escaping a routine ends it; it is thrown on in the routine
// awaiting it, up to the outermost, which reports it.
void Report(const std::exception_ptr& err) {
  try {
    std::rethrow_exception(err);
  } catch (const std::exception& ex) {
    Log::Warning(std::string("A routine ended with an error: ") + ex.what());
  } catch (...) {
    Log::Warning("A routine ended with an unknown error");
  }
}
}  // namespace

// --- Awaiters ----------------------------------------------------------------

void Wait::Awaiter::await_suspend(corons::coroutine_handle<Routine::promise_type> h) const noexcept {
  if (auto* s = h.promise().scheduler) s->SetWait(kind, seconds);
}

bool Routine::await_suspend(corons::coroutine_handle<promise_type> parent) noexcept {
  auto* s = parent.promise().scheduler;
  h_.promise().continuation = parent;
  h_.promise().scheduler = s;
  if (s) s->SetLeaf(h_);
  h_.resume();
  if (!h_.done()) return true;  // it waits; the scheduler resumes it, then us
  if (s) s->SetLeaf(parent);
  return false;  // it finished at once: carry on
}

bool RoutineHandle::Running() const {
  auto* s = Scheduler();
  return s && s->Running(*this);
}

void RoutineHandle::Stop() {
  if (auto* s = Scheduler()) s->Stop(*this);
  *this = {};
}

// --- Scheduler ---------------------------------------------------------------

RoutineScheduler::RoutineScheduler() = default;

RoutineScheduler::~RoutineScheduler() {
  for (auto& e : slots_)
    if (e && e->top) e->top.destroy();
}

RoutineScheduler::Entry* RoutineScheduler::Find(uint64_t id) const {
  const uint64_t slot = id & ((uint64_t(1) << kSlotBits) - 1);
  Entry* e = slot < slots_.size() ? slots_[slot].get() : nullptr;
  return e && e->id == id && !e->dead ? e : nullptr;
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
  if (!routine.Valid()) return {};
  uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else if (slots_.size() < (size_t(1) << kSlotBits)) {
    slot = uint32_t(slots_.size());
    slots_.push_back(nullptr);
  } else {
    Log::Warning("Too many routines running at once; a new one was not started");
    return {};  // `routine` frees its frame
  }
  if (!slots_[slot]) slots_[slot] = std::make_unique<Entry>();
  Entry* e = slots_[slot].get();
  *e = Entry{};
  e->id = (nextId_++ << kSlotBits) | slot;
  e->slot = slot;
  e->owner = &owner;
  e->ownerRef = Ref<Component>(&owner);
  e->top = routine.Release();
  e->top.promise().scheduler = this;
  e->leaf = e->top;
  order_.push_back(e->id);
  ++liveByOwner_[e->owner];
  RoutineHandle h(this, life_, e->id);
  Run(*e);
  return h;  // stays set even when the routine ended at once
}

void RoutineScheduler::Run(Entry& e) {
  Entry* prev = running_;
  running_ = &e;
  e.executing = true;
  e.wait = Wait::Kind::None;
  e.leaf.resume();
  // A nested routine that finished hands over to the one awaiting it (which
  // throws its error on, if it failed).
  while (!e.dead && e.leaf.done() && e.leaf.promise().continuation) {
    e.leaf = e.leaf.promise().continuation;
    e.leaf.resume();
  }
  e.executing = false;
  running_ = prev;
  const bool ended = e.top.done();
  if (ended && e.top.promise().error) Report(e.top.promise().error);
  if (ended || e.dead) Free(e);  // may delete `e`: nothing reads it after this
}

void RoutineScheduler::Free(Entry& e) {
  if (!e.dead) {  // not freed before
    e.dead = true;
    freeSlots_.push_back(e.slot);
    auto it = liveByOwner_.find(e.owner);
    if (it != liveByOwner_.end() && --it->second == 0) liveByOwner_.erase(it);
    // A routine that is running (or has a routine running inside it) frees
    // its frame once control is back in Run; its slot may be taken before.
    if (e.executing) retired_.push_back(std::move(slots_[e.slot]));
  }
  if (e.executing) return;
  if (e.top) {
    e.top.destroy();
    e.top = {};
  }
  e.ownerRef = {};
  if (slots_[e.slot].get() != &e) {  // retired: this was its last use
    auto it = std::find_if(retired_.begin(), retired_.end(), [&](const auto& r) { return r.get() == &e; });
    if (it != retired_.end()) {
      std::swap(*it, retired_.back());
      retired_.pop_back();
    }
  }
}

void RoutineScheduler::SetWait(Wait::Kind kind, float seconds) {
  if (!running_) return;
  if (kind == Wait::Kind::Seconds && !(std::isfinite(seconds) && seconds >= 0)) kind = Wait::Kind::NextFrame;
  running_->wait = kind;
  running_->waitFrame = frame_;
  running_->wakeTime = now_ + (kind == Wait::Kind::Seconds ? double(seconds) : 0.0);
}

void RoutineScheduler::SetLeaf(Routine::Handle h) {
  if (running_) running_->leaf = h;
}

void RoutineScheduler::Stop(const RoutineHandle& h) {
  if (h.scheduler_ != this) return;
  if (Entry* e = Find(h.id_)) Free(*e);
}

void RoutineScheduler::StopAllOf(const Component* owner) {
  if (!liveByOwner_.count(owner)) return;
  for (uint64_t id : order_)
    if (Entry* e = Find(id); e && e->owner == owner) Free(*e);
}

bool RoutineScheduler::Running(const RoutineHandle& h) const {
  return h.scheduler_ == this && Find(h.id_);
}

void RoutineScheduler::ResumeKind(Wait::Kind kind, uint64_t frame, double now) {
  ++iterating_;
  // Entries added while resuming are past `n` and wait for the next pass.
  const size_t n = order_.size();
  for (size_t i = 0; i < n; ++i) {
    Entry* e = Find(order_[i]);
    if (!e) continue;
    bool due = false;
    if (kind == Wait::Kind::NextFrame) {
      due = (e->wait == Wait::Kind::NextFrame && frame > e->waitFrame) ||
            (e->wait == Wait::Kind::Seconds && frame > e->waitFrame && now >= e->wakeTime);
    } else {
      due = e->wait == kind;
    }
    if (!due) continue;
    if (!e->ownerRef) {  // owner gone without telling us
      Free(*e);
      continue;
    }
    Run(*e);
  }
  --iterating_;
  Reap();
}

void RoutineScheduler::ResumePhysicsStep() { ResumeKind(Wait::Kind::PhysicsStep, frame_, now_); }

void RoutineScheduler::BeginFrame(uint64_t frame, double now) {
  frame_ = frame;
  now_ = now;
}

void RoutineScheduler::ResumeFrame() { ResumeKind(Wait::Kind::NextFrame, frame_, now_); }

void RoutineScheduler::ResumeEndOfFrame() { ResumeKind(Wait::Kind::EndOfFrame, frame_, now_); }

void RoutineScheduler::Reap() {
  if (iterating_ || running_) return;
  order_.erase(std::remove_if(order_.begin(), order_.end(), [this](uint64_t id) { return !Find(id); }), order_.end());
}
