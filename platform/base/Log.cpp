/*
 * Prints messages to stderr with a level tag, one call at a time under a shared lock.
 */
#include "platform/base/Log.h"

#include <cstdio>
#include <mutex>

namespace base {

void log(LogLevel level, std::string_view message) {
#ifdef NDEBUG
    if (level == LogLevel::Debug)
        return;
#endif
    static std::mutex lock;
    static const char* const names[] = {"debug", "info", "warning", "error"};
    std::lock_guard<std::mutex> guard(lock);
    // The length is passed because a string_view need not end in a null byte.
    std::fprintf(stderr, "[%s] %.*s\n", names[static_cast<int>(level)], static_cast<int>(message.size()),
                 message.data());
}

} // namespace base
