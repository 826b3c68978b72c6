#pragma once
// Which thread is the main thread: the one that started the process and runs RunLoop::main(). Views, screens,
// models and main-thread notifications check it; everything else posts to the main queue.

namespace base {

// Where a call came from. std::source_location would do, but clang 14 (the fuzz build) lacks it with gcc 12's
// library; the builtins behind it exist in both compilers.
struct SourceLocation {
    const char* file = "";
    const char* function = "";
    int line = 0;

    static SourceLocation current(const char* file = __builtin_FILE(), const char* function = __builtin_FUNCTION(),
                                  int line = __builtin_LINE()) {
        return {file, function, line};
    }
};

bool isMainThread();

// Logs the caller's place and aborts when not called on the main thread. Checked in builds without NDEBUG.
void assertMainThread(SourceLocation where = SourceLocation::current());

// Logs the message with the caller's place and aborts: for misuse that would otherwise deadlock or corrupt
// state (a sync call on the queue's own thread, a run-loop call from a foreign thread). Always checked.
[[noreturn]] void fatalMisuse(const char* message, SourceLocation where = SourceLocation::current());

} // namespace base
