/*
 * Loads the page settings from the bundle's property list and answers look-ups of the bundle's
 * files. The constructor reads the list once and copies the URL map, hosts and plug-ins into
 * fields of their own, which the setters then change separately. The file look-ups all go through
 * pathForResource(), so a file that is not there gives nothing before any read is tried.
 */
#include "KLBaseLibs/Tessel/TesselSettings.h"

#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/KLPropertyList.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Log.h"
#include "platform/base/NoDestructor.h"
#include "platform/net/Reachability.h"

#include <algorithm>

#include <cstdlib>

namespace {

// Empty text counts as no text, so a blank host in the file leaves the default host unset.
std::optional<std::string> textOf(const base::Value& value) {
    if (const auto text = value.asString(); text && !text->empty()) {
        return std::string(*text);
    }
    return std::nullopt;
}

} // namespace

TesselSettings& TesselSettings::shareInstance() {
    static base::NoDestructor<TesselSettings> shared(KLBundle::resourcePath() / kBundleName);
    return *shared;
}

TesselSettings::TesselSettings(std::filesystem::path bundlePath) : bundlePath_(std::move(bundlePath)) {
    if (auto read = getBundlePlist("tessel"); read && read->isDictionary()) {
        settings_ = std::move(*read);
    } else {
        base::log(base::LogLevel::Warning, "tessel settings missing or unreadable in " + bundlePath_.string());
    }
    // The fields below are taken from settings_, so this has to follow the read. After a failed
    // read they are taken from an empty value.
    urlMapSettings_ = settings_["URLMap"];
    for (const auto& [host, templates] : urlMapSettings_.asDictionary()) {
        hostArray_.push_back(host);
    }
    pluginSettings_ = settings_["Plugins"];
    additionalQuery_.reserve(10);
    defaultHost_ = textOf(settings_["DefaultHost"]);
    defaultSiteHost_ = textOf(settings_["DefaultSiteHost"]);
    // Comes last because addTestingHost() copies the templates of the default host read just
    // above.
    if (const char* host = std::getenv("KELVOR_TESSEL_HOST"); host != nullptr && *host != '\0') {
        addTestingHost(host);
    }
}

void TesselSettings::addTestingHost(const std::string& host) {
    sequence_.check();
    if (defaultHost_ && *defaultHost_ != host) {
        // Held as a copy, since the next step changes the map that the templates come from.
        const base::Value templates = urlMapSettings_[*defaultHost_];
        if (templates.isDictionary()) {
            urlMapSettings_.set(host, templates);
            settings_.set("URLMap", urlMapSettings_);
        }
    }
    // A host that the file already lists is not added twice, but it still becomes the default
    // below.
    if (std::find(hostArray_.begin(), hostArray_.end(), host) == hostArray_.end()) {
        hostArray_.push_back(host);
    }
    defaultHost_ = host;
}

bool TesselSettings::isWifi() const {
    return net::Reachability::sharedInstance().isReachableViaWiFi();
}

bool TesselSettings::isWWAN() const {
    return net::Reachability::sharedInstance().isReachableViaWWAN();
}

std::optional<std::filesystem::path> TesselSettings::pathForResource(std::string_view name,
                                                                     std::string_view type) const {
    std::string file(name);
    if (!type.empty()) {
        file.append(".").append(type);
    }
    const std::filesystem::path path = bundlePath_ / file;
    // The overload with an error code reports a missing path as false instead of throwing.
    std::error_code error;
    if (name.empty() || !std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    return path;
}

std::optional<base::Bytes> TesselSettings::getBundleData(std::string_view name, std::string_view type) const {
    const auto path = pathForResource(name, type);
    if (!path) {
        return std::nullopt;
    }
    return base::optionalOf(base::AtomicFile::read(*path));
}

std::optional<base::Bytes> TesselSettings::getBundleDataWithFullName(std::string_view fileName) const {
    // For "app.min.js" the name is "app" and the type "min.js"; pathForResource() joins them with
    // a dot again, so the same file is found.
    const size_t dot = fileName.find('.');
    if (dot == std::string_view::npos) {
        return getBundleData(fileName, {});
    }
    return getBundleData(fileName.substr(0, dot), fileName.substr(dot + 1));
}

std::optional<base::Value> TesselSettings::getBundlePlist(std::string_view name) const {
    const auto path = pathForResource(name, "plist");
    if (!path) {
        return std::nullopt;
    }
    return base::optionalOf(KLPropertyList::readFile(*path));
}
