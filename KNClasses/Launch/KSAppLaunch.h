#pragma once
// The program's assembly of the client: everything the process needs before the application delegate
// launches, and the interfaces through which the shell reaches the features above it. The program calls
// prepare() once at start and hands the delegate to ui::Application.
//
// What it wires, in order: the data folders (created), the resource bundle and device profile when given,
// the shared floor's process-wide services (action log and statistics with their telemetry sinks, server
// key-values, the skin's night-mode source), the steps of a successful login, the per-user services of the
// application context, the shell's interfaces that the floor answers (KSShellHooks.h: settings with the
// new-features pages and the one-time introductions, the emoticon list, the feed cache and the send-queue
// strip), then each feature's module (<Feature>Module::install()), and last the root container with its
// navigation. An interface nothing installs answers with its defaults.
//
// Main thread, before the application launches.

#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Launch/KSFeatureModule.h"

#include "platform/base/Status.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct KSAppLaunch {
    struct Options {
        // The application's resources (default: KLBundle's own search).
        std::optional<std::filesystem::path> resources;
        // A device profile file (default: the device stand-in's own choice).
        std::optional<std::filesystem::path> deviceProfile;
        // The program's: HTTP transfers queued by the launch start from afterFirstFrame(), so that the
        // HTTP library is not opened beside the first frame.
        bool transfersAfterFirstFrame = false;
    };

    // Wires the process and returns the delegate to launch; the reason when the data folders cannot be made or
    // a given profile cannot be read.
    static base::Result<std::shared_ptr<KSAppDelegate>> prepare(const Options& options);
    // The services and hooks alone (prepare calls it); again after a test reset them.
    static void installServices();
    // What the launch would wait for, started on workers: the device identifier, made and stored on a fresh
    // start, the font library's set-up and, when nobody is signed in, the pictures the guide shows at once. The
    // program calls it as soon as the data folder and the device profile are set, well before prepare(), which
    // calls it too.
    static void readAhead();
    // What the first screen does not show but the next ones soon use, started once the program has shown its
    // first frame: the transfers held by the launch (once a worker has opened the HTTP library), the pinyin
    // table the friends list and the pickers sort by.
    // Pictures read ahead for a first screen that did not show them go.
    static void afterFirstFrame();
    // The features in the order installServices() installs them. Adding a feature to the program is adding
    // its line here.
    static std::vector<KSFeatureModule> features();
};
