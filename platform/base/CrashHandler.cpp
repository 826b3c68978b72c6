/*
 * Catches the end of the process on two paths, the terminate handler and the fatal signals. Each
 * builds a reason text and hands it to report(), which lets the first caller through to the hook
 * with the call stack. Afterwards the terminate path calls the handler it replaced, and the signal
 * path raises the signal again under its default action.
 */
#include "platform/base/CrashHandler.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <typeinfo>

namespace base {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 128;

// The hook object is never destroyed, so a crash while statics are torn down still finds it.
CrashHandler::Hook& installedHook() {
    static CrashHandler::Hook* hook = new CrashHandler::Hook();
    return *hook;
}

std::terminate_handler& previousTerminate() {
    static std::terminate_handler previous = nullptr;
    return previous;
}

// Once: a crash inside the hook, or a signal raised by the terminate path, ends the process plainly.
std::atomic<bool> reported{false};

void report(const std::string& reason) {
    // With signals taken, an uncaught exception reports here first; the abort that follows arrives
    // as SIGABRT, finds the flag set and goes on to the default action.
    if (reported.exchange(true)) {
        return;
    }
    if (const auto& hook = installedHook()) {
        hook(reason, CrashHandler::callStack());
    }
}

std::string currentExceptionReason() {
    const std::exception_ptr current = std::current_exception();
    if (!current) {
        return "terminate called without an active exception";
    }
    try {
        // Rethrowing is how the type of the stored exception is learned; typeid then names the
        // thrown class, not std::exception.
        std::rethrow_exception(current);
    } catch (const std::exception& error) {
        return std::string(typeid(error).name()) + ": " + error.what();
    } catch (...) {
        return "unknown exception";
    }
}

void onTerminate() {
    report(currentExceptionReason());
    // As before: the default handler ends the process.
    const std::terminate_handler previous = previousTerminate();
    // Put back before the call, so that a second terminate does not come here again.
    std::set_terminate(previous);
    if (previous) {
        previous();
    }
    std::abort();
}

void onSignal(int signal) {
    report(std::string("signal ") + std::to_string(signal) + " (" + strsignal(signal) + ")");
    // Must precede the raise, which would otherwise lead back to this handler.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

void CrashHandler::install(Hook hook, bool fatalSignals) {
    static bool signalsTaken = false;
    installedHook() = std::move(hook);
    reported = false;
    const bool on = static_cast<bool>(installedHook());
    // The comparison keeps a second install from saving onTerminate as its own predecessor, which
    // would then call itself.
    if (on && std::get_terminate() != onTerminate) {
        previousTerminate() = std::set_terminate(onTerminate);
    } else if (!on && std::get_terminate() == onTerminate) {
        std::set_terminate(previousTerminate());
    }
    // Signals are taken only when asked (a sanitizer's own reports stay otherwise), and given back to their
    // default actions only when taken.
    const bool takeSignals = on && fatalSignals;
    if (takeSignals || signalsTaken) {
        for (const int signal : kFatalSignals) {
            std::signal(signal, takeSignals ? onSignal : SIG_DFL);
        }
        signalsTaken = takeSignals;
    }
}

std::vector<std::string> CrashHandler::callStack() {
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    std::vector<std::string> stack;
    if (char** symbols = ::backtrace_symbols(frames, count)) {
        for (int i = 0; i < count; ++i) {
            stack.emplace_back(symbols[i]);
        }
        // One block holds the pointers and the texts, so one free releases both.
        std::free(symbols);
    }
    return stack;
}

} // namespace base
