/*
 * Connects the client's platform layer to the desktop. install() points web links at
 * launchOpener() and the pasteboard at the window's clipboard; installSound() sets the audio
 * output from a worker, and uninstall() clears all three. The only state kept here is the list of
 * started openers.
 */
#include "app/DesktopServices.h"

#include "app/WindowHost.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/device/UrlOpener.h"
#include "platform/media/OutputQueue.h"
#include "platform/media/SdlAudioDevice.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

extern char** environ;

namespace desktop {

namespace {

// Guards children; reapEnded() expects it to be held.
std::mutex childrenMutex;
std::vector<pid_t> children;

void reapEnded() {
    // waitpid gives 0 while a child still runs, which keeps it; its pid once ended, or -1 on an
    // error, drops it.
    std::erase_if(children, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

} // namespace

std::optional<pid_t> launchOpener(const std::string& url, const std::string& program) {
    std::lock_guard lock(childrenMutex);
    reapEnded();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2}) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    // The URL is one argument, never read by a shell.
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        base::log(base::LogLevel::Warning, "desktop: cannot start " + program);
        return std::nullopt;
    }
    // Kept so that a later call can reap it, after which the system may give the returned pid to
    // another process.
    children.push_back(pid);
    return pid;
}

std::optional<std::string> WindowClipboard::text() {
    base::assertMainThread();
    return window_.clipboardText();
}

void WindowClipboard::setText(const std::string& text) {
    base::assertMainThread();
    window_.setClipboardText(text);
}

void install(WindowHost& window) {
    device::UrlOpener::setSystemOpener([](const std::string& url) { launchOpener(url); });
    ui::Pasteboard::general().setSystemClipboard(std::make_shared<WindowClipboard>(window));
}

std::future<void> installSound() {
    base::assertMainThread();
    // Sounds and voices through the desktop's output, where SDL finds one. The search is some milliseconds of
    // SDL's audio set-up: on a worker, so that the main thread draws on meanwhile.
    auto found = std::make_shared<std::promise<void>>();
    auto search = found->get_future();
    base::DispatchQueue::global().async([found] {
        media::OutputSink::setDevice(media::SdlAudioDevice::open());
        // Set after the device, so a ready future means the output is installed. The future comes
        // from a promise, so dropping it does not wait.
        found->set_value();
    });
    return search;
}

void uninstall() {
    base::assertMainThread();
    device::UrlOpener::setSystemOpener(nullptr);
    ui::Pasteboard::general().setSystemClipboard(nullptr);
    media::OutputSink::setDevice(nullptr);
}

} // namespace desktop
