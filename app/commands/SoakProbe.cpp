/*
 * Prints one line of counts to standard error for each scene load. The registration at the end
 * puts a probe on a node that outlives loads, while the marker node it creates belongs to the
 * loaded scene. An empty marker_ on a frame therefore means a new scene, which is counted and
 * reported once.
 */
#include "app/commands/SoakProbe.h"

#include <cstdio>
#include <cstdlib>

#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/engine/Engine.h"
#include "match/UiManager.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define INKFIST_SOAK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define INKFIST_SOAK_ASAN 1
#endif
#ifdef INKFIST_SOAK_ASAN
#include <sanitizer/allocator_interface.h>
#endif

void SoakProbe::OnFrame() {
  if (marker_) return;
  Engine* engine = GetScene().GetEngine();
  if (!engine) return;
  ++loads_;
  // The marker goes with the scene on the next load (it is not kept).
  marker_ = &GetScene().CreateNode("SoakMarker");
  const int bodies = engine->Physics() ? engine->Physics()->BodyCount() : -1;
  // The marker already exists here, so the node count includes it, one extra on each load.
  std::fprintf(stderr, "soak: load %d nodes %zu components %zu routines %zu bodies %d heap %zu rss %zu level %d\n",
               loads_, GetScene().NodeCount(), GetScene().ComponentCount(), engine->routines.Count(), bodies,
               LiveHeapBytes(), ResidentKilobytes(), UiManager::Level(engine->platform));
  std::fflush(stderr);
}

size_t SoakProbe::LiveHeapBytes() {
#ifdef INKFIST_SOAK_ASAN
  return __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
  return mallinfo2().uordblks;
#else
  return 0;  // no allocator statistics here: the counts are still checked
#endif
}

size_t SoakProbe::ResidentKilobytes() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long size = 0, resident = 0;
  const bool ok = std::fscanf(f, "%lu %lu", &size, &resident) == 2;
  std::fclose(f);
  // statm counts in pages: 2560 resident pages of 4096 bytes give 10240 kB.
  return ok ? size_t(resident) * size_t(sysconf(_SC_PAGESIZE)) / 1024 : 0;
}

namespace {

SystemRegistration reg("soak", [](Engine& engine) {
  const char* on = std::getenv("INKFIST_SOAK");
  // Only the first character is compared with 0, so "01" turns the probe off too.
  if (!on || !*on || *on == '0') return;
  SceneNode& node = engine.scene.CreateNode("SoakProbe");
  engine.scene.DontDestroyOnLoad(node);
  node.AddComponent<SoakProbe>();
});

}  // namespace
