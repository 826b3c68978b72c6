#pragma once
// The desktop's own services that the window host gives the client: web links open in the member's browser
// (xdg-open, started apart from the client, never waited for), the pasteboard's texts are the desktop's
// clipboard, and what the client plays is heard through the desktop's audio output. Headless runs keep the
// in-process stand-ins.

#include "platform/ui/Pasteboard.h"

#include <sys/types.h>

#include <future>
#include <optional>
#include <string>

class WindowHost;

namespace desktop {

// Starts `program url` with no input and its output discarded, and returns at once with the child's pid; none
// when it could not be started. Children that have ended are reaped at the next call.
std::optional<pid_t> launchOpener(const std::string& url, const std::string& program = "xdg-open");

// The pasteboard's side of the window's clipboard. Main thread; the window must outlive it.
class WindowClipboard final : public ui::SystemClipboard {
public:
    explicit WindowClipboard(WindowHost& window) : window_(window) {}
    std::optional<std::string> text() override;
    void setText(const std::string& text) override;

private:
    WindowHost& window_;
};

// Installs the browser and the clipboard for the window; uninstall() (which takes the sound too) before the
// window closes.
void install(WindowHost& window);
void uninstall();
// The desktop's audio output. Apart: SDL looks for a sound server and reads the sound cards' settings first,
// some milliseconds that neither the first frame nor the next need wait for, so it is found on a worker and
// installed from there. The answer is ready once it is: wait for it before uninstall(), so that it neither
// installs late nor overlaps SDL closing the window. Main thread.
std::future<void> installSound();

} // namespace desktop
