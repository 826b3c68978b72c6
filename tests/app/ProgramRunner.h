#pragma once
// Running the client program from a test: a child process whose standard error is collected, and a virtual
// X display (Debian's xvfb) with fake mouse and keyboard input (XTest, loaded at run time so that the test
// builds without X headers). Real time only limits how long a test waits for another process.

#include "platform/gfx/Image.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace apptest {

class Program {
public:
    Program() = default;
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Starts `argv` (searched on PATH) with this environment less any display, plus `extraEnvironment`
    // ("NAME=value", in place of what this environment has of the same name) and the leak suppressions of the
    // system libraries.
    bool start(std::vector<std::string> argv, const std::vector<std::string>& extraEnvironment = {});
    // Reads standard error until `text` appears (true), the program ends, or `limit` seconds pass.
    bool waitFor(const std::string& text, double limit = 30);
    // Reads to the end: the exit status, or -1 when it was killed after `limit` seconds or ended by a signal.
    int finish(double limit = 60);
    // Sends `signal` (SIGTERM: the orderly end a person's desktop asks for) to the running program.
    bool sendSignal(int signal);
    const std::string& errors() const { return errors_; }

private:
    // One read with a deadline; false at the end of the output (then `closed_`) or the deadline.
    bool readSome(double limit);

    pid_t pid_ = -1;
    int errorPipe_ = -1;
    bool closed_ = false;
    std::string errors_;
};

// Starts `argv`, waits for it and returns its exit status (-1 when killed after `limit`), errors in `errors`.
int runProgram(const std::vector<std::string>& argv, std::string& errors, double limit = 60);

// The full path of a program on PATH, or "" when it is not installed.
std::string findOnPath(const std::string& name);

// Keeps asking `done` until it holds (true) or `limit` seconds of real time pass; for what another process does.
bool waitUntil(const std::function<bool()>& done, double limit = 60);

// A virtual X display of its own, for the time of a test.
class VirtualDisplay {
public:
    VirtualDisplay(int width, int height);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", or "" when Xvfb could not be started.
    const std::string& name() const { return name_; }

    // Fake input through XTest; false when libX11 or libXtst is missing.
    bool openInput();
    void click(int x, int y);
    // Presses and releases the key of `keysym`, giving the keysym a key of its own first where the keyboard has
    // none (as a layout with a compose key or dead keys would); false when no key is free.
    bool key(unsigned long keysym);
    // Asks every window on the display to close, as a window manager's close button does (WM_DELETE_WINDOW).
    void closeWindows();
    // The display's pixels from its origin (the window sits there on a display of its size), opaque; nullptr
    // when they cannot be read.
    gfx::ImagePtr grab(int width, int height);

private:
    // Maps `keysym` on a key that has none; that key's code, or 0 when every key has a keysym.
    unsigned freeKeyFor(unsigned long keysym);

    pid_t pid_ = -1;
    std::string name_;
    void* x11_ = nullptr;
    void* xtst_ = nullptr;
    void* display_ = nullptr;
};

} // namespace apptest
