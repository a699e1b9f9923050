#pragma once

// The coroutine vocabulary under one name: the web page's toolchain still keeps it in
// std::experimental, the native compilers in std.

#if __has_include(<coroutine>)
#include <coroutine>
namespace kerbwise {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace kerbwise
#else
#include <experimental/coroutine>
namespace kerbwise {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace kerbwise
#endif
