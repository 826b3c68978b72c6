#include "platform/base/MainThread.h"

#include "platform/base/Log.h"

#include <cstdlib>
#include <string>
#include <thread>

namespace base {

namespace {

std::thread::id mainThreadId() {
    static const std::thread::id id = std::this_thread::get_id();
    return id;
}

// Static initialisation runs on the thread that starts the process, before any other thread exists; taking
// the id here means a worker that happens to ask first cannot claim to be the main thread.
[[maybe_unused]] const bool gMainThreadCaptured = (mainThreadId(), true);

std::string place(const SourceLocation& where) {
    return std::string(where.file) + ":" + std::to_string(where.line) + " (" + where.function + ")";
}

} // namespace

bool isMainThread() {
    return std::this_thread::get_id() == mainThreadId();
}

void assertMainThread([[maybe_unused]] SourceLocation where) {
#ifndef NDEBUG
    if (!isMainThread()) {
        fatalMisuse("called off the main thread", where);
    }
#endif
}

void fatalMisuse(const char* message, SourceLocation where) {
    log(LogLevel::Error, std::string(message) + " at " + place(where));
    std::abort();
}

} // namespace base
