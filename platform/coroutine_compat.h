// C++20 coroutines on every standard library the game builds with. The browser toolchain's
// libc++ still ships them as <experimental/coroutine>; there the names are brought into std so
// the rest of the code spells them the standard way.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
