/*
 * Checks for leaks at exit and, in builds with the address sanitizer, answers the sanitizers'
 * requests for symbols. The hooks pass each request to one llvm-symbolizer child, started at the
 * first question and kept for later ones, over a socket pair. The exit check first runs with the
 * report thrown away and symbols switched off, and repeats with a full report only when that pass
 * finds a leak. The hooks and the check share one state object; without the sanitizer the check
 * does nothing.
 */
#include "tests/support/LeakCheck.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The two conditions are nested because a preprocessor that lacks __has_feature couldn't parse the
// second one.
#define CLIENT_LEAK_CHECK_SYMBOLIZER 1
#endif
#endif

#ifdef CLIENT_LEAK_CHECK_SYMBOLIZER

#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

extern char** environ;

namespace {

// quiet is raised only for the silent leak pass, whereas failed stays set once the child can't be
// started or its socket breaks, so it isn't tried again.
struct Symbolizer {
    bool quiet = false;
    bool demangle = true;
    bool inlines = true;
    bool failed = false;
    int socket = -1;
};

Symbolizer& symbolizer() {
    // Plain data: the sanitizers call in until the very end, after any destructor.
    static Symbolizer state;
    return state;
}

// The same tool the sanitizers would start: ASAN_SYMBOLIZER_PATH, the one found beside the compiler, or PATH's.
bool symbolizerPath(char* path, size_t size) {
    if (const char* given = std::getenv("ASAN_SYMBOLIZER_PATH"); given && *given) {
        // snprintf returns the length it needed, so a result not below size means that the path
        // was cut, and it is refused.
        return std::snprintf(path, size, "%s", given) < static_cast<int>(size);
    }
#ifdef CLIENT_LLVM_SYMBOLIZER
    if (access(CLIENT_LLVM_SYMBOLIZER, X_OK) == 0) {
        return std::snprintf(path, size, "%s", CLIENT_LLVM_SYMBOLIZER) < static_cast<int>(size);
    }
#endif
    const char* dirs = std::getenv("PATH");
    // Walks PATH entry by entry: "/usr/bin:/bin" first gives length 8 and tries
    // /usr/bin/llvm-symbolizer, then goes on after the colon. The last entry has no colon and ends
    // the loop.
    while (dirs && *dirs) {
        const char* end = std::strchr(dirs, ':');
        const int length = static_cast<int>(end ? end - dirs : std::strlen(dirs));
        if (std::snprintf(path, size, "%.*s/llvm-symbolizer", length, dirs) < static_cast<int>(size) &&
            access(path, X_OK) == 0) {
            return true;
        }
        dirs = end ? end + 1 : nullptr;
    }
    return false;
}

bool start(Symbolizer& state) {
    char path[4096];
    int ends[2];
    if (!symbolizerPath(path, sizeof path) || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both ends are close-on-exec, but the copies made by dup2 are not, so the child keeps the
    // socket only as its standard input and output.
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    char demangle[] = "--demangle";
    char noDemangle[] = "--no-demangle";
    char inlines[] = "--inlines";
    char noInlines[] = "--no-inlines";
    // The two settings are read only here, so changing them has no effect on a child that is
    // already running.
    char* argv[] = {path, state.demangle ? demangle : noDemangle, state.inlines ? inlines : noInlines, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must let go of the child's end, or reading would never see the end of the stream
    // after the child exits.
    close(ends[1]);
    if (spawned != 0) {
        close(ends[0]);
        return false;
    }
    state.socket = ends[0];
    return true;
}

// The runtime's strings and answer buffer lie in its own memory, which the program's checks take for poisoned:
// they are touched only here, without instrumentation, and the socket is used through bare system calls.
#define CLIENT_RUNTIME_MEMORY __attribute__((no_sanitize("address", "undefined")))

// Writes no terminator and stops at size, so a result equal to size tells the caller that the text
// may have been cut.
CLIENT_RUNTIME_MEMORY int append(char* to, int at, int size, const char* text) {
    while (*text && at < size) {
        to[at++] = *text++;
    }
    return at;
}

CLIENT_RUNTIME_MEMORY int appendHex(char* to, int at, int size, uint64_t value) {
    char digits[17];
    int count = 0;
    // Digits are collected lowest first and written backwards: 0x1f gives "f", "1" and comes out
    // as 0x1f. The body runs at least once, so zero becomes 0x0; 16 digits are enough for any
    // 64-bit value.
    do {
        digits[count++] = "0123456789abcdef"[value & 0xf];
        value >>= 4;
    } while (value);
    at = append(to, at, size, "0x");
    while (count > 0 && at < size) {
        to[at++] = digits[--count];
    }
    return at;
}

// One question in llvm-symbolizer's protocol; its answer, up to the empty line that ends it, into `buffer`.
CLIENT_RUNTIME_MEMORY bool ask(const char* command, const char* module, uint64_t offset, char* buffer, int size) {
    Symbolizer& state = symbolizer();
    // Three bytes are the least that can hold the closing pair of newlines and the terminator.
    if (state.quiet || state.failed || size < 3) {
        return false;
    }
    if (state.socket < 0 && !start(state)) {
        state.failed = true;
        return false;
    }
    char question[4200];
    const int room = static_cast<int>(sizeof question);
    // The finished line looks like CODE "/bin/app" 0x1f and ends in a newline.
    int length = append(question, 0, room, command);
    length = append(question, length, room, " \"");
    length = append(question, length, room, module);
    length = append(question, length, room, "\" ");
    length = appendHex(question, length, room, offset);
    length = append(question, length, room, "\n");
    // A full buffer may have lost its newline, and the child would wait for the rest, so nothing
    // is sent.
    if (length >= room) {
        return false;
    }
    for (int sent = 0; sent < length;) {
        // A stream socket may take only part of the question, hence the loop. MSG_NOSIGNAL turns a
        // dead child into an error instead of a SIGPIPE that would end the program.
        const long n = syscall(SYS_sendto, state.socket, question + sent, length - sent, MSG_NOSIGNAL, nullptr, 0);
        if (n <= 0) {
            state.failed = true;
            return false;
        }
        sent += static_cast<int>(n);
    }
    int read = 0;
    // The answer may arrive in pieces, so the end is looked for in the whole buffer; testing read
    // < 2 first keeps the indexes from going below zero.
    while (read < 2 || buffer[read - 1] != '\n' || buffer[read - 2] != '\n') {
        if (read >= size - 1) {
            return false;
        }
        const long n = syscall(SYS_recvfrom, state.socket, buffer + read, size - 1 - read, 0, nullptr, nullptr);
        if (n <= 0) {
            state.failed = true;
            return false;
        }
        read += static_cast<int>(n);
    }
    buffer[read] = '\0';
    return true;
}

// Looks for the option's name anywhere in either variable, whatever its value.
bool logsToAFile() {
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS"}) {
        const char* options = std::getenv(name);
        if (options && std::strstr(options, "log_path")) {
            return true;
        }
    }
    return false;
}

} // namespace

// The sanitizers' hooks for a symbolizer in the program (used in place of their own when defined).
extern "C" {
bool __sanitizer_symbolize_code(const char* module, uint64_t offset, char* buffer, int size) {
    return ask("CODE", module, offset, buffer, size);
}
bool __sanitizer_symbolize_data(const char* module, uint64_t offset, char* buffer, int size) {
    return ask("DATA", module, offset, buffer, size);
}
bool __sanitizer_symbolize_frame(const char* module, uint64_t offset, char* buffer, int size) {
    return ask("FRAME", module, offset, buffer, size);
}
void __sanitizer_symbolize_flush() {}
bool __sanitizer_symbolize_demangle(const char*, char*, int) {
    return false; // the runtime demangles itself
}
bool __sanitizer_symbolize_set_demangle(bool demangle) {
    symbolizer().demangle = demangle;
    return true;
}
bool __sanitizer_symbolize_set_inline_frames(bool inlines) {
    symbolizer().inlines = inlines;
    return true;
}
}

namespace testsupport {

void checkLeaksAtExit() {
    // Writes out all open output streams first, so the tests' own output comes before a leak
    // report and isn't lost if the check ends the process.
    std::fflush(nullptr);
    // With a log file, or if /dev/null can't be opened, the silent pass is skipped and the
    // reporting check runs straight away.
    const int nowhere = logsToAFile() ? -1 : open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere >= 0) {
        symbolizer().quiet = true;
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(nowhere)));
        // The recoverable check returns instead of ending the process and can be run again, which
        // is what makes a second, reporting pass possible.
        const int leaked = __lsan_do_recoverable_leak_check();
        // The report goes back to standard error and symbols are allowed again before the
        // descriptor is closed, so the second pass has both.
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(STDERR_FILENO)));
        symbolizer().quiet = false;
        close(nowhere);
        if (!leaked) {
            return;
        }
    }
    __lsan_do_leak_check();
}

} // namespace testsupport

#else

namespace testsupport {

void checkLeaksAtExit() {}

} // namespace testsupport

#endif
