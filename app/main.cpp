// The client program: the application's windows in a desktop window where a display exists, headless
// otherwise. See HostOptions.h for the command line; besides it, --client starts the client itself instead of
// the demo screen.

#include "app/DemoApplicationDelegate.h"
#include "app/HostLoop.h"
#include "app/HostOptions.h"
#if defined(KELVOR_HAS_CLIENT_LAUNCH)
#include "KNClasses/Launch/KSAppLaunch.h"
#endif
#include "platform/base/FileLocations.h"
#include "platform/base/Log.h"
#include "platform/device/Device.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"

#include <algorithm>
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
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto clientFlag = std::find(arguments.begin(), arguments.end(), "--client");
    const bool startClient = clientFlag != arguments.end();
    if (startClient) {
        arguments.erase(clientFlag);
    }
    const auto parsed = HostOptions::parse(arguments, error);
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

    std::shared_ptr<ui::ApplicationDelegate> delegate;
    if (startClient) {
#if defined(KELVOR_HAS_CLIENT_LAUNCH)
        delegate = KSAppLaunch::prepare({}, error);
        if (!delegate) {
            std::cerr << "kelvor: " << error << "\n";
            return 1;
        }
#else
        std::cerr << "kelvor: this build has no client to start\n";
        return 1;
#endif
    } else {
        delegate = std::make_shared<DemoApplicationDelegate>();
    }

    HostLoop host(options);
    takeSignals(host);
    host.openWindow();
    ui::Application::shared().launch(delegate);
    return host.run();
}
