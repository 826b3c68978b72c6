#pragma once
// The command line of the client program:
//   --data-dir <folder>      the application's data folder (default under $XDG_DATA_HOME)
//   --headless               no window, even where a display exists
//   --scale <factor>         window pixels per point, 0.25 to 4 (default 1): the window is the logical
//                            screen (the device profile's, 320 x 568 points by default) times this
//   --quit-after <seconds>   ends the program after this many seconds of the clock
//   --snapshot <file.png>    on quitting, writes what the application shows as a PNG at the scale
//   --screenshot <file.png>  on quitting, writes the window's own pixels as a PNG (with a window only)
//   --clean-stand-in         the stand-in servers forget what members did in earlier runs (with --client)
//   --open-url <url>         once launched, another application opens the URL in the client (single sign-on,
//                            profile links); the program plays that application and prints what is opened back
//   --push <payload.json>    the client is launched by opening that push (a JSON object, as the push server
//                            sends it)
//   --help
// A snapshot or screenshot without --quit-after quits after kDefaultPictureDelay seconds.

#include "platform/base/Status.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct HostOptions {
    // The domain of a command line that does not read.
    static constexpr std::string_view kDomain = "options";

    static constexpr double kDefaultPictureDelay = 1.0;

    std::optional<std::filesystem::path> dataDir;
    bool headless = false;
    double scale = 1.0;
    std::optional<double> quitAfter;
    std::optional<std::filesystem::path> snapshot;
    std::optional<std::filesystem::path> screenshot;
    bool cleanStandIn = false;
    std::optional<std::string> openUrl;
    std::optional<std::filesystem::path> push;
    bool help = false;

    // The options, or the error to show with the usage.
    static base::Result<HostOptions> parse(const std::vector<std::string>& arguments);
    static std::string usage();

    // When the program ends by itself, if it does.
    std::optional<double> effectiveQuitAfter() const;
};
