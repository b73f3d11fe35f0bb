#pragma once
// The one place that picks the coroutine header: <coroutine> where the
// standard library has it, <experimental/coroutine> on clang 14's libc++
// (the browser build).

#if __has_include(<coroutine>) && !defined(__EMSCRIPTEN__)
#include <coroutine>
namespace corons = std;
#else
#include <experimental/coroutine>
namespace corons = std::experimental;
#endif
