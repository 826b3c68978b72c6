/*
 * Turns a JSON profile into a DeviceProfile by laying its entries over the defaults. load reads
 * and parses the file, passes the value to fromValue and then resolves the relative paths, which
 * only it can do because it knows where the file is. The small readers share one pattern: a
 * missing key leaves the target alone, and a value of the wrong kind is logged and leaves it alone
 * too.
 */
#include "platform/device/DeviceProfile.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"

#include <limits>

namespace device {

namespace {

void warn(std::string_view key) {
    base::log(base::LogLevel::Warning, "device profile: \"" + std::string(key) + "\" has the wrong kind, kept default");
}

void readText(const base::Value& from, std::string_view key, std::string& into) {
    if (!from.contains(key)) {
        return;
    }
    if (const auto text = from[key].asString()) {
        into = std::string(*text);
    } else {
        warn(key);
    }
}

// The range is checked before the cast, because converting an out-of-range double to an integer is
// undefined. For a uint32_t, -1 is refused with a warning and 7.9 is cut to 7; a NaN fails both
// comparisons and is refused as well.
template <class Number> void readNumber(const base::Value& from, std::string_view key, Number& into) {
    if (!from.contains(key)) {
        return;
    }
    const auto number = from[key].isNumber() ? from[key].asDouble() : std::nullopt;
    if (number && *number >= static_cast<double>(std::numeric_limits<Number>::lowest()) &&
        *number <= static_cast<double>(std::numeric_limits<Number>::max())) {
        into = static_cast<Number>(*number);
    } else {
        warn(key);
    }
}

// A section that may be null (the device has none) or a dictionary read over the defaults.
template <class Section, class Read>
void readSection(const base::Value& from, std::string_view key, std::optional<Section>& into, Read read) {
    if (!from.contains(key)) {
        return;
    }
    const base::Value& section = from[key];
    if (section.isNull()) {
        into.reset();
    } else if (section.isDictionary()) {
        // Starts from the section's own defaults, not from what into held. A screen of {"width":
        // 768} therefore becomes 768 x 568 at scale 2.
        Section fields;
        read(section, fields);
        into = fields;
    } else {
        warn(key);
    }
}

// Matches the exact lower-case names; the caller warns about anything else.
std::optional<BatteryState> batteryStateNamed(std::string_view name) {
    if (name == "unknown") {
        return BatteryState::Unknown;
    }
    if (name == "unplugged") {
        return BatteryState::Unplugged;
    }
    if (name == "charging") {
        return BatteryState::Charging;
    }
    if (name == "full") {
        return BatteryState::Full;
    }
    return std::nullopt;
}

} // namespace

DeviceProfile DeviceProfile::fromValue(const base::Value& value) {
    DeviceProfile profile;
    if (!value.isDictionary()) {
        base::log(base::LogLevel::Warning, "device profile: not a dictionary, defaults kept");
        return profile;
    }
    readText(value, "machine", profile.machine);
    readText(value, "systemName", profile.systemName);
    readText(value, "systemVersion", profile.systemVersion);
    if (value.contains("idiom")) {
        const auto idiom = value["idiom"].asString();
        // A value that is not text yields an empty optional, which equals neither name and so ends
        // in the warning, as does a text like "Pad".
        if (idiom == "phone" || idiom == "pad") {
            profile.idiom = idiom == "pad" ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone;
        } else {
            warn("idiom");
        }
    }
    readSection(value, "screen", profile.screen, [](const base::Value& screen, Screen& read) {
        readNumber(screen, "width", read.width);
        readNumber(screen, "height", read.height);
        readNumber(screen, "scale", read.scale);
    });
    readSection(value, "carrier", profile.carrier, [](const base::Value& carrier, Carrier& read) {
        readText(carrier, "mcc", read.mobileCountryCode);
        readText(carrier, "mnc", read.mobileNetworkCode);
        readText(carrier, "name", read.name);
    });
    if (value.contains("battery")) {
        const base::Value& battery = value["battery"];
        readNumber(battery, "level", profile.batteryLevel);
        if (battery.contains("state")) {
            const auto state = battery["state"].asString();
            // Both a state that is not text and an unknown name arrive here as nothing, and the
            // default state stays.
            if (const auto named = state ? batteryStateNamed(*state) : std::nullopt) {
                profile.batteryState = *named;
            } else {
                warn("state");
            }
        }
    }
    readNumber(value, "remoteNotificationTypes", profile.remoteNotificationTypes);
    if (value.contains("identifierForVendor")) {
        // Read into a local because the field is optional: an empty text leaves it unset instead
        // of storing an empty identifier.
        std::string identifier;
        readText(value, "identifierForVendor", identifier);
        if (!identifier.empty()) {
            profile.identifierForVendor = identifier;
        }
    }
    if (value.contains("en0")) {
        std::string address;
        readText(value, "en0", address);
        // Unlike the identifier, this field has a default address, so an empty text has to clear
        // it to express a missing interface.
        profile.en0Address = address.empty() ? std::nullopt : std::optional<std::string>(address);
    }
    if (value.contains("cameraFrames")) {
        std::string folder;
        readText(value, "cameraFrames", folder);
        if (!folder.empty()) {
            // Kept as written; load makes it relative to the profile's folder, so a caller using
            // fromValue directly gets the raw path.
            profile.cameraFrames = std::filesystem::path(folder);
        }
    }
    if (value.contains("accelerometer")) {
        if (const auto has = value["accelerometer"].asBool()) {
            profile.accelerometer = *has;
        } else {
            warn("accelerometer");
        }
    }
    if (value.contains("accelerometerSamples")) {
        std::string samples;
        readText(value, "accelerometerSamples", samples);
        if (!samples.empty()) {
            profile.accelerometerSamples = std::filesystem::path(samples);
        }
    }
    return profile;
}

base::Result<DeviceProfile> DeviceProfile::load(const std::filesystem::path& file) {
    // A failed read skips the parsing, so one check below covers both errors. Valid JSON that is
    // not a dictionary is no failure: fromValue logs it and returns the defaults.
    const auto parsed =
        base::AtomicFile::read(file).and_then([](const base::Bytes& bytes) { return base::Json::read(bytes); });
    if (!parsed) {
        return base::fail(parsed.error());
    }
    DeviceProfile profile = fromValue(*parsed);
    for (auto* path : {&profile.cameraFrames, &profile.accelerometerSamples}) {
        // In /data/p/profile.json the entry "frames" becomes /data/p/frames, while an absolute
        // path stays as it is. With a bare file name the parent is empty, so the path remains
        // relative to the working directory.
        if (*path && (*path)->is_relative()) {
            *path = file.parent_path() / **path;
        }
    }
    return profile;
}

} // namespace device
