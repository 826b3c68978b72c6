#pragma once
// Which thread is the main thread: the one that started the process and runs RunLoop::main(). Views, screens,
// models and main-thread notifications check it; everything else posts to the main queue.

#include <source_location>

namespace base {

bool isMainThread();

// Logs the caller's place and aborts when not called on the main thread. Checked in builds without NDEBUG.
void assertMainThread(std::source_location where = std::source_location::current());

// Logs the message with the caller's place and aborts: for misuse that would otherwise deadlock or corrupt
// state (a sync call on the queue's own thread, a run-loop call from a foreign thread). Always checked.
[[noreturn]] void fatalMisuse(const char* message, std::source_location where = std::source_location::current());

} // namespace base
