// How the program's heap treats memory it frees. The game frees and makes
// large buffers all the time (arm meshes every stroke and break, the mesh
// slicer's pieces); glibc's defaults hand such buffers straight back to
// the system and fetch fresh zeroed pages the next time, which costs more
// than the work itself. Keep freed memory for reuse instead. Set once, at
// program start, before anything allocates much.

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <malloc.h>
#endif

#if defined(__GLIBC__) && defined(M_TRIM_THRESHOLD)

namespace {
struct MemoryPolicy {
  MemoryPolicy() {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);  // the largest glibc allows
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
  }
} policy;
}  // namespace
#endif
