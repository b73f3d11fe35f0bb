#pragma once
// Counters for soak runs. With INKFIST_SOAK set in the environment, every
// engine gets a probe on a node kept across loads; on the first frame after
// each scene load it writes one line to standard error:
//   soak: load <n> nodes <N> components <C> routines <R> bodies <B> heap <bytes> rss <kB> level <L>
// (heap: live heap bytes, from the address sanitizer's allocator when the
// build has it, else from malloc's statistics; level: the levels won so
// far, which choose the level's layout and fighters). scripts/soak reads
// these lines and checks that nothing grows from one load of a level to
// the next (heap 0: no allocator statistics on this platform). Without the
// variable nothing is added.

#include <cstddef>
#include <cstdint>

#include "core/scene/Component.h"
#include "core/scene/Object.h"

class SoakProbe final : public Component {
  INKFIST_COMPONENT(SoakProbe)
 public:
  void OnFrame() override;

  static size_t LiveHeapBytes();
  static size_t ResidentKilobytes();

 private:
  // A plain node of the loaded scene: gone once the next load replaces it.
  Ref<SceneNode> marker_;
  int loads_ = 0;
};
