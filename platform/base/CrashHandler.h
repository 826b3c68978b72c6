#pragma once
// The process's last word: an uncaught C++ exception, and when asked a fatal signal (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGABRT), runs the installed hook once with the reason and the symbolised call stack of the failing
// thread, then the process ends as it would have without the handler (the terminate handler before it, the
// signal's default action). Installing again replaces the hook; installing none takes the handler away.
//
// The hook runs on the failing thread, in a state where little is safe: write a file and return.

#include <functional>
#include <string>
#include <vector>

namespace base {

class CrashHandler {
public:
    using Hook = std::function<void(const std::string& reason, const std::vector<std::string>& stack)>;

    static void install(Hook hook, bool fatalSignals = false);
    // The symbolised frames of the calling thread, innermost first (up to 128).
    static std::vector<std::string> callStack();
};

} // namespace base
