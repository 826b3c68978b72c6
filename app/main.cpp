// The client program: the application's windows in a desktop window where a display exists, headless
// otherwise. See HostOptions.h for the command line.

#include "app/DemoApplicationDelegate.h"
#include "app/HostLoop.h"
#include "app/HostOptions.h"
#include "platform/base/FileLocations.h"
#include "platform/base/Log.h"
#include "platform/device/Device.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"

#include <csignal>
#include <iostream>
#include <pthread.h>
#include <thread>

namespace {

// SIGINT and SIGTERM end the run like closing the window. They are blocked in every thread (threads inherit
// the mask of the one that makes them) and taken by one thread that posts the quit to the main loop.
void takeSignals(HostLoop& host) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set, &host] {
        int signal = 0;
        if (sigwait(&set, &signal) == 0) {
            base::RunLoop::main().post([&host] { host.quit(); });
        }
    }).detach();
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto parsed = HostOptions::parse(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!parsed) {
        std::cerr << "kelvor: " << error << "\n" << HostOptions::usage();
        return 2;
    }
    const HostOptions& options = *parsed;
    if (options.help) {
        std::cout << HostOptions::usage();
        return 0;
    }
    if (options.dataDir) {
        const base::FileLocations locations(*options.dataDir);
        if (const auto made = locations.createAll(); !made) {
            std::cerr << "kelvor: cannot use the data folder " << options.dataDir->string() << ": " << made.error
                      << "\n";
            return 1;
        }
        base::FileLocations::setShared(locations);
    }
    // The logical screen is the device profile's.
    if (const auto screen = device::Device::mainScreen()) {
        gfx::Screen::setMain({screen->width, screen->height}, screen->scale);
    }

    HostLoop host(options);
    takeSignals(host);
    host.openWindow();
    ui::Application::shared().launch(std::make_shared<DemoApplicationDelegate>());
    return host.run();
}
