/*
 * Reads the argument list in one pass from left to right and gives either a filled HostOptions or
 * an error about the first argument that does not fit. Flags that stand alone are settled first,
 * then the name is checked against those that take a value, and only then is the next argument
 * consumed. Numbers go through readNumber, while their ranges are checked beside each option. The
 * run's length is not fixed while parsing: effectiveQuitAfter works it out later from the finished
 * options.
 */
#include "app/HostOptions.h"

#include <charconv>
#include <cmath>

namespace {

// The whole text has to be one finite number. from_chars stops at the first character it cannot
// use, so "1.5x" leaves stop short of end and is refused. "inf" and "nan" do parse, hence
// isfinite: a NaN would slip through the callers' range checks, as every comparison with it is
// false.
std::optional<double> readNumber(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

base::Result<HostOptions> HostOptions::parse(const std::vector<std::string>& arguments) {
    const auto fail = [](std::string message) { return base::fail(HostOptions::kDomain, 0, std::move(message)); };
    HostOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name == "--headless") {
            options.headless = true;
            continue;
        }
        if (name == "--clean-stand-in") {
            options.cleanStandIn = true;
            continue;
        }
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        // Tested before the value is looked for, so an unknown name at the very end is reported as
        // unknown, not as lacking a value. A new option with a value needs an entry here and a
        // branch below, where the last else takes whatever is left as --quit-after.
        if (name != "--data-dir" && name != "--scale" && name != "--quit-after" && name != "--snapshot" &&
            name != "--screenshot" && name != "--open-url" && name != "--push") {
            return fail("unknown option " + name);
        }
        if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
            return fail(name + " needs a value");
        }
        // Steps onto the value, so the loop's own increment lands on the next name. An option
        // given twice keeps its last value.
        const std::string& value = arguments[++i];
        if (name == "--data-dir") {
            options.dataDir = value;
        } else if (name == "--snapshot") {
            options.snapshot = value;
        } else if (name == "--open-url") {
            options.openUrl = value;
        } else if (name == "--push") {
            options.push = value;
        } else if (name == "--screenshot") {
            options.screenshot = value;
        } else if (name == "--scale") {
            const auto scale = readNumber(value);
            // Both ends are allowed: 0.25 and 4 pass, 4.01 fails.
            if (!scale || *scale < 0.25 || *scale > 4) {
                return fail("--scale takes a factor from 0.25 to 4");
            }
            options.scale = *scale;
        } else {
            const auto seconds = readNumber(value);
            if (!seconds || *seconds < 0) {
                return fail("--quit-after takes a number of seconds");
            }
            options.quitAfter = *seconds;
        }
    }
    return options;
}

std::string HostOptions::usage() {
    return "usage: kelvor [--client] [--data-dir <folder>] [--headless] [--scale <factor>] [--quit-after <seconds>]\n"
           "              [--snapshot <file.png>] [--screenshot <file.png>] [--clean-stand-in] [--open-url <url>]\n"
           "              [--push <payload.json>]\n"
           "--client starts the client (on the stand-in servers unless KELVOR_API_HOST or KELVOR_API_URL is set)\n"
           "instead of the demo. Data lives under $XDG_DATA_HOME/kelvor, caches under $XDG_CACHE_HOME/kelvor;\n"
           "--data-dir puts both in one folder.\n"
           "The stand-in servers keep what members did in <data folder>/stand-in; --clean-stand-in starts them "
           "afresh.\n"
           "Photos are picked from the member's pictures folder (xdg-user-dir PICTURES, else ~/Pictures), or from\n"
           "the folder KELVOR_PHOTO_LIBRARY names.\n"
           "The phone's address book is the file KELVOR_ADDRESS_BOOK names: a vCard file (.vcf) as contact programs\n"
           "export one, or a JSON file; else a copy of the stand-in world's kept with the stand-in's state, or, "
           "against\n"
           "another server, <data folder>/address-book.vcf, empty at first.\n"
           "In the window: the mouse is a finger; typed text, Return and Backspace go to the on-screen keyboard;\n"
           "F1 taps the status bar; F2 shakes the phone; F3 is the phone's home button (to the background and\n"
           "back); F4 opens the newest push. Minimising the window sends the client to the background, as the home\n"
           "button does, and restoring it brings it back. A push that comes while the client is in the background\n"
           "is a desktop notification (through the desktop's notification service), or a banner in the window\n"
           "where no such service runs; activating it, or F4, opens what it names.\n";
}

std::optional<double> HostOptions::effectiveQuitAfter() const {
    // Tests whether a time was given, not the number, so an explicit 0 still wins. "--snapshot
    // a.png" alone gives 1 second, and with "--quit-after 5" it gives 5.
    if (quitAfter) {
        return quitAfter;
    }
    if (snapshot || screenshot) {
        return kDefaultPictureDelay;
    }
    return std::nullopt;
}
