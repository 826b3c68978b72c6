/*
 * Runs other programs for the tests and gives them an X server of their own. Program starts a
 * child with its standard error on a pipe, collects that text while it waits for a phrase or for
 * the exit, and kills a child that outlasts its limit. VirtualDisplay starts Xvfb and learns the
 * display's name from it; openInput() then connects through X libraries loaded at run time, and
 * must succeed before click() or key() is used. Waits are measured against a fixed deadline on the
 * steady clock, so interruptions and partial reads do not lengthen them.
 */
#include "tests/app/ProgramRunner.h"

#include "tests/support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace apptest {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point deadlineIn(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Clamped at zero because poll() takes a negative timeout as "wait for ever". With 1.9 ms left the
// result is 1; after the deadline it is 0, and poll() just looks and returns.
int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// The pointer arrays end in null, as posix_spawnp() requires, and point into the caller's strings,
// which must stay unchanged during the call. argv must not be empty: its first entry names the
// program, looked up on PATH if it has no slash.
pid_t spawn(std::vector<std::string>& argv, std::vector<std::string>& env, posix_spawn_file_actions_t& actions) {
    std::vector<char*> args, envp;
    for (auto& a : argv) {
        args.push_back(a.data());
    }
    args.push_back(nullptr);
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
        return -1;
    }
    return pid;
}

} // namespace

Program::~Program() {
    // A child that finish() has not collected is killed and reaped, leaving no process or zombie
    // behind. finish() sets pid_ to -1, so a process number the system has since reused is not
    // signalled here.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (errorPipe_ >= 0) {
        close(errorPipe_);
    }
}

bool Program::start(std::vector<std::string> argv, const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> env;
    // An inherited entry gives way to an extra one of the same name. With the extra "HOME=/tmp",
    // the five characters "HOME=" are compared, so "HOME=/root" is dropped but "HOMEDIR=/x" is
    // kept. An extra without '=' replaces nothing.
    const auto replaced = [&](const std::string& entry) {
        for (const auto& extra : extraEnvironment) {
            const size_t equals = extra.find('=');
            if (equals != std::string::npos && entry.compare(0, equals + 1, extra, 0, equals + 1) == 0) {
                return true;
            }
        }
        return false;
    };
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The child does not inherit the desktop's display; a test that wants one passes it in
        // extraEnvironment.
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            entry.rfind("LSAN_OPTIONS=", 0) != 0 && !replaced(entry)) {
            env.push_back(entry);
        }
    }
    env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
    // Libraries that keep caches to the end of the process are not the program's leaks.
    env.push_back("LSAN_OPTIONS=print_suppressions=0:suppressions=" +
                  testsupport::sourcePath("scripts/lsan.supp").string());
    int fds[2];
    if (pipe(fds) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    pid_ = spawn(argv, env, actions);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its write end, or the pipe would never report end of file after
    // the child is gone.
    close(fds[1]);
    // Stored even when the spawn failed, so that the destructor closes the descriptor.
    errorPipe_ = fds[0];
    closed_ = false;
    return pid_ > 0;
}

// Appends one chunk of at most 4096 bytes to errors_ and returns true. False means that time ran
// out or the pipe ended, and closed_ tells these apart. A limit of 0 takes only what is already
// waiting.
bool Program::readSome(double limit) {
    const auto deadline = deadlineIn(limit);
    while (true) {
        pollfd fd{errorPipe_, POLLIN, 0};
        const int ready = poll(&fd, 1, millisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t n = read(errorPipe_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        errors_.append(buffer, size_t(n));
        return true;
    }
}

bool Program::waitFor(const std::string& text, double limit) {
    const auto deadline = deadlineIn(limit);
    // The whole collected text is searched each time, so a phrase split between two chunks is
    // found, and so is one that arrived before the call.
    while (errors_.find(text) == std::string::npos) {
        if (Clock::now() >= deadline || !readSome(millisecondsUntil(deadline) / 1000.0)) {
            return errors_.find(text) != std::string::npos;
        }
    }
    return true;
}

// Returns the exit status, or -1 if the program was not started, died from a signal or was still
// running at the limit. A second call returns -1, because the first one gives up pid_.
int Program::finish(double limit) {
    if (pid_ <= 0) {
        return -1;
    }
    // The program's own end decides, not the close of its output: a process it started may hold that open
    // after the program has gone. Its output is read while it runs.
    const auto deadline = deadlineIn(limit);
#ifdef SYS_pidfd_open
    // This descriptor becomes readable when the process ends, so one poll() can wait for output
    // and exit together. Where the kernel lacks the call the result is -1, which poll() ignores.
    const int exitFd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
#else
    const int exitFd = -1;
#endif
    int status = 0;
    bool exited = false;
    while (true) {
        // The exit is looked for before the deadline, so a program that has already ended is not
        // counted as late, even with a limit of 0.
        exited = waitpid(pid_, &status, WNOHANG) == pid_;
        if (exited || Clock::now() >= deadline) {
            break;
        }
        // Once the pipe has ended its slot becomes -1. Left in place, it would report a hang-up on
        // each poll() and make this a busy loop.
        pollfd fds[2] = {{closed_ ? -1 : errorPipe_, POLLIN, 0}, {exitFd, POLLIN, 0}};
        // Without a descriptor of the process (an old kernel) its end is looked for every 20 ms.
        const int wait = exitFd >= 0 ? millisecondsUntil(deadline) : std::min(20, millisecondsUntil(deadline));
        // Any event counts, not just POLLIN: a bare hang-up must also reach readSome(), which then
        // sets closed_.
        if (poll(fds, 2, wait) > 0 && fds[0].revents != 0) {
            readSome(0);
        }
    }
    if (exitFd >= 0) {
        close(exitFd);
    }
    if (exited) {
        // The zero limit stops this when nothing is waiting, even if a process the program started
        // still holds the pipe open.
        while (!closed_ && readSome(0)) {
            // what it wrote before it ended
        }
    } else {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    return exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Program::sendSignal(int signal) {
    // The check on pid_ matters: kill() with -1 would signal every process the user is allowed to
    // signal.
    return pid_ > 0 && kill(pid_, signal) == 0;
}

bool waitUntil(const std::function<bool()>& done, double limit) {
    const auto deadline = deadlineIn(limit);
    // The condition is asked before the clock, so it is tried at least once even with a limit of
    // 0.
    while (!done()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        // Polls another process's state; nothing in the test itself waits on this.
        poll(nullptr, 0, 20);
    }
    return true;
}

int runProgram(const std::vector<std::string>& argv, std::string& errors, double limit) {
    Program program;
    if (!program.start(argv)) {
        return -1;
    }
    const int status = program.finish(limit);
    // Copied after finish(), which is what reads the pipe to its end. If the start fails, the
    // caller's string is left as it was.
    errors = program.errors();
    return status;
}

std::string findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        // The last entry has no colon after it, so npos is cut to the length. For "/usr/bin:/bin"
        // the entries span 0 to 8 and 9 to 13; start then becomes 14 and the loop ends.
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return {};
}

// ===== VirtualDisplay

VirtualDisplay::VirtualDisplay(int width, int height) {
    // A failure here or further down leaves name_ empty; that is how callers learn that there is
    // no display, and openInput() then refuses.
    const std::string server = findOnPath("Xvfb");
    int fds[2];
    if (server.empty() || pipe(fds) != 0) {
        return;
    }
    // Xvfb writes the number of the display it took to fd 3 once clients may connect.
    // The read end is closed first: it may itself be fd 3.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    std::vector<std::string> argv{
        server, "-displayfd", "3", "-nolisten",
        "tcp",  "-screen",    "0", std::to_string(width) + "x" + std::to_string(height) + "x24"};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        env.emplace_back(*e);
    }
    pid_ = spawn(argv, env, actions);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy closed, a server that dies early ends the read at once instead of
    // using up the 20 seconds.
    close(fds[1]);
    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (pid_ > 0 && number.find('\n') == std::string::npos) {
        pollfd fd{fds[0], POLLIN, 0};
        if (poll(&fd, 1, millisecondsUntil(deadline)) <= 0) {
            break;
        }
        char c[16];
        const ssize_t n = read(fds[0], c, sizeof c);
        if (n <= 0) {
            break;
        }
        number.append(c, size_t(n));
    }
    close(fds[0]);
    // The newline shows that the number is complete, since it may arrive in pieces: "99\n" gives
    // the name ":99".
    if (number.find('\n') != std::string::npos) {
        name_ = ":" + number.substr(0, number.find('\n'));
    }
}

VirtualDisplay::~VirtualDisplay() {
    // The connection is closed while the server still runs, because Xlib by default ends the whole
    // process when it loses its server.
    if (display_) {
        reinterpret_cast<int (*)(void*)>(dlsym(x11_, "XCloseDisplay"))(display_);
    }
    // The libraries stay loaded: what they keep to the end of the process is then told apart from leaks.
    if (pid_ > 0) {
        // SIGTERM, unlike SIGKILL, lets the server remove its lock file and socket.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

bool VirtualDisplay::openInput() {
    if (name_.empty()) {
        return false;
    }
    x11_ = dlopen("libX11.so.6", RTLD_NOW);
    xtst_ = dlopen("libXtst.so.6", RTLD_NOW);
    if (!x11_ || !xtst_) {
        return false;
    }
    // Symbols come from dlsym(), so the compiler cannot check the casts in this class: each
    // function type must match Xlib's own signature, with void* standing for Display*.
    auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(x11_, "XOpenDisplay"));
    display_ = open ? open(name_.c_str()) : nullptr;
    // The XTest symbol is looked up here so that a library without it is reported before click()
    // needs it.
    return display_ != nullptr && dlsym(xtst_, "XTestFakeButtonEvent") != nullptr;
}

// Moves the pointer, then presses and releases button 1, the left one. Screen -1 means the screen
// the pointer is on. The events may sit in Xlib's buffer until XFlush sends them.
void VirtualDisplay::click(int x, int y) {
    using Motion = int (*)(void*, int, int, int, unsigned long);
    using Button = int (*)(void*, unsigned, int, unsigned long);
    using Flush = int (*)(void*);
    reinterpret_cast<Motion>(dlsym(xtst_, "XTestFakeMotionEvent"))(display_, -1, x, y, 0);
    reinterpret_cast<Button>(dlsym(xtst_, "XTestFakeButtonEvent"))(display_, 1, 1, 0);
    reinterpret_cast<Button>(dlsym(xtst_, "XTestFakeButtonEvent"))(display_, 1, 0, 0);
    reinterpret_cast<Flush>(dlsym(x11_, "XFlush"))(display_);
}

// Asks the root window's children to close, as a window manager's close button does, so the
// program gets the chance to end by itself.
void VirtualDisplay::closeWindows() {
    if (!display_) {
        return;
    }
    // Xlib's XClientMessageEvent on LP64, inside the 24 longs of an XEvent.
    struct ClientMessage {
        int type;
        unsigned long serial;
        int sendEvent;
        void* display;
        unsigned long window;
        unsigned long messageType;
        int format;
        long data[5];
    };
    // XSendEvent takes a pointer to a full XEvent. The padding gives it 24 longs, 192 bytes on
    // LP64, so Xlib does not read beyond the message.
    union Event {
        ClientMessage message;
        long pad[24];
    };
    constexpr int kClientMessage = 33;
    using RootWindow = unsigned long (*)(void*);
    using InternAtom = unsigned long (*)(void*, const char*, int);
    using QueryTree = int (*)(void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned*);
    using SendEvent = int (*)(void*, unsigned long, int, long, Event*);
    using Free = int (*)(void*);
    using Flush = int (*)(void*);
    const unsigned long root = reinterpret_cast<RootWindow>(dlsym(x11_, "XDefaultRootWindow"))(display_);
    const auto atom = reinterpret_cast<InternAtom>(dlsym(x11_, "XInternAtom"));
    // Atom numbers are assigned by the server, so they are asked for by name; the final 0 creates
    // an atom that does not exist yet.
    const unsigned long protocols = atom(display_, "WM_PROTOCOLS", 0);
    const unsigned long deleteWindow = atom(display_, "WM_DELETE_WINDOW", 0);
    unsigned long rootReturn = 0;
    unsigned long parent = 0;
    unsigned long* children = nullptr;
    unsigned count = 0;
    if (!reinterpret_cast<QueryTree>(dlsym(x11_, "XQueryTree"))(display_, root, &rootReturn, &parent, &children,
                                                                &count)) {
        return;
    }
    for (unsigned i = 0; i < count; ++i) {
        Event event{};
        event.message.type = kClientMessage;
        event.message.window = children[i];
        event.message.messageType = protocols;
        // Format 32 makes Xlib treat the data as longs, which is why the atom goes into data[0]
        // whole.
        event.message.format = 32;
        event.message.data[0] = long(deleteWindow);
        // With an empty event mask the server delivers the message to the client that created the
        // window.
        reinterpret_cast<SendEvent>(dlsym(x11_, "XSendEvent"))(display_, children[i], 0, 0, &event);
    }
    if (children) {
        reinterpret_cast<Free>(dlsym(x11_, "XFree"))(children);
    }
    reinterpret_cast<Flush>(dlsym(x11_, "XFlush"))(display_);
}

gfx::ImagePtr VirtualDisplay::grab(int width, int height) {
    if (!display_) {
        return nullptr;
    }
    using RootWindow = unsigned long (*)(void*);
    using GetImage = void* (*)(void*, unsigned long, int, int, unsigned, unsigned, unsigned long, int);
    using GetPixel = unsigned long (*)(void*, int, int);
    using DestroyImage = int (*)(void*);
    constexpr int kZPixmap = 2;
    const unsigned long root = reinterpret_cast<RootWindow>(dlsym(x11_, "XDefaultRootWindow"))(display_);
    // Reading the root window captures what the screen shows. The requested size must fit within
    // the screen, or the server answers with an error instead of an image.
    void* image = reinterpret_cast<GetImage>(dlsym(x11_, "XGetImage"))(display_, root, 0, 0, unsigned(width),
                                                                       unsigned(height), ~0ul, kZPixmap);
    if (!image) {
        return nullptr;
    }
    auto bitmap = gfx::Bitmap::create(width, height, true);
    const auto pixel = reinterpret_cast<GetPixel>(dlsym(x11_, "XGetPixel"));
    // A failed bitmap skips the copying but still reaches the call that frees the X image.
    for (int y = 0; bitmap && y < height; ++y) {
        uint32_t* row = bitmap->row(y);
        for (int x = 0; x < width; ++x) {
            // The mask keeps the 24 colour bits and the alpha is set to opaque: 0x112233 becomes
            // 0xFF112233.
            row[x] = 0xFF000000u | uint32_t(pixel(image, x, y) & 0xFFFFFF);
        }
    }
    reinterpret_cast<DestroyImage>(dlsym(x11_, "XDestroyImage"))(image);
    return bitmap ? gfx::Image::create(bitmap) : nullptr;
}

bool VirtualDisplay::key(unsigned long keysym) {
    using ToCode = unsigned char (*)(void*, unsigned long);
    using Key = int (*)(void*, unsigned, int, unsigned long);
    using Flush = int (*)(void*);
    unsigned code = reinterpret_cast<ToCode>(dlsym(x11_, "XKeysymToKeycode"))(display_, keysym);
    // Code 0 means that no key carries this keysym, so an unused key is given it first.
    if (code == 0) {
        code = freeKeyFor(keysym);
        if (code == 0) {
            return false;
        }
    }
    reinterpret_cast<Key>(dlsym(xtst_, "XTestFakeKeyEvent"))(display_, code, 1, 0);
    reinterpret_cast<Key>(dlsym(xtst_, "XTestFakeKeyEvent"))(display_, code, 0, 0);
    reinterpret_cast<Flush>(dlsym(x11_, "XFlush"))(display_);
    return true;
}

unsigned VirtualDisplay::freeKeyFor(unsigned long keysym) {
    using Keycodes = int (*)(void*, int*, int*);
    using GetMapping = unsigned long* (*)(void*, unsigned char, int, int*);
    using ChangeMapping = int (*)(void*, int, int, unsigned long*, int);
    using Sync = int (*)(void*, int);
    using Free = int (*)(void*);
    int lowest = 0;
    int highest = 0;
    reinterpret_cast<Keycodes>(dlsym(x11_, "XDisplayKeycodes"))(display_, &lowest, &highest);
    int perKey = 0;
    unsigned long* map = reinterpret_cast<GetMapping>(dlsym(x11_, "XGetKeyboardMapping"))(
        display_, static_cast<unsigned char>(lowest), highest - lowest + 1, &perKey);
    if (!map) {
        return 0;
    }
    // The highest key without any keysym.
    unsigned code = 0;
    for (int candidate = highest; candidate >= lowest && code == 0; --candidate) {
        // The map holds perKey keysyms for each code, starting at the lowest. With lowest 8 and
        // perKey 7, code 10 starts at index 14.
        const unsigned long* syms = map + size_t(candidate - lowest) * size_t(perKey);
        if (std::all_of(syms, syms + perKey, [](unsigned long sym) { return sym == 0; })) {
            code = unsigned(candidate);
        }
    }
    reinterpret_cast<Free>(dlsym(x11_, "XFree"))(map);
    if (code != 0) {
        reinterpret_cast<ChangeMapping>(dlsym(x11_, "XChangeKeyboardMapping"))(display_, int(code), 1, &keysym, 1);
        // Waits until the server has handled the new mapping, before key() fakes the press.
        reinterpret_cast<Sync>(dlsym(x11_, "XSync"))(display_, 0);
    }
    return code;
}

} // namespace apptest
