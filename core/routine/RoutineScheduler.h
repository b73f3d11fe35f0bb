#pragma once
// Keeps every running routine and resumes each when its wait is over. The
// engine calls the Resume* functions at their places in the frame.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/routine/Routine.h"
#include "core/scene/Object.h"

class Component;

class RoutineScheduler {
 public:
  RoutineScheduler();
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;

  // Starts a routine owned by `owner` and runs it to its first wait. It
  // waits and resumes on this scheduler only, whatever other schedulers
  // exist; the owner's engine is the one that should start it.
  RoutineHandle Start(Component& owner, Routine routine);
  void Stop(const RoutineHandle& h);
  void StopAllOf(const Component* owner);
  bool Running(const RoutineHandle& h) const;

  // `frame` is the number of the frame being run, `now` its game time;
  // waits begun from here on count from this frame.
  void BeginFrame(uint64_t frame, double now);
  void ResumePhysicsStep();
  void ResumeFrame();
  void ResumeEndOfFrame();

  size_t Count() const { return slots_.size() - freeSlots_.size(); }

  // Called from the awaiters while a routine runs.
  void SetWait(Wait::Kind kind, float seconds);
  void SetLeaf(Routine::Handle h);

 private:
  // A handle's id: the start's serial number above kSlotBits, the entry's
  // slot below, so a lookup is one index and a stale handle (its slot
  // reused by a later start) reads as not running.
  static constexpr int kSlotBits = 24;
  struct Entry {
    uint64_t id;
    uint32_t slot = 0;
    const Component* owner;
    Ref<Component> ownerRef;
    Routine::Handle top;
    Routine::Handle leaf;  // the innermost routine, the one that waits
    Wait::Kind wait = Wait::Kind::None;
    uint64_t waitFrame = 0;  // frame in which the wait began
    double wakeTime = 0;
    bool dead = false;
    bool executing = false;  // on the call stack right now
  };
  void Run(Entry& e);
  void ResumeKind(Wait::Kind kind, uint64_t frame, double now);
  void Reap();
  void Free(Entry& e);
  Entry* Find(uint64_t id) const;

  // Each slot keeps its entry for the slot's next start, and the last slot
  // freed is the first taken: a routine restarted (stopped, then started
  // again) reuses the entry it just left, still in the cache.
  std::vector<std::unique_ptr<Entry>> slots_;
  std::vector<uint32_t> freeSlots_;
  // Entries stopped while on the call stack, handed out of their slots so
  // the slots can be taken again; each goes when its Run returns.
  std::vector<std::unique_ptr<Entry>> retired_;
  std::vector<uint64_t> order_;  // ids in start order; those no longer running reaped
  // Live routines by owner: most components that go have none, and need
  // no walk over every routine.
  std::unordered_map<const Component*, uint32_t> liveByOwner_;
  uint64_t nextId_ = 1;
  Entry* running_ = nullptr;
  uint64_t frame_ = 0;
  double now_ = 0;
  int iterating_ = 0;
  // Handles watch it, so a handle outliving its engine reads as not running.
  std::shared_ptr<const char> life_ = std::make_shared<const char>(0);
};
