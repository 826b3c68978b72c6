/*
 * Finds the resource folder once, remembers it under a mutex, and resolves resource names and the
 * information dictionary against it. A path that is set and a path that is found share one slot,
 * so the search runs only while that slot is empty. Lookups end in nothing or an empty dictionary
 * instead of an error.
 */
#include "KLBaseLibs/KLBundle.h"

#include "KLBaseLibs/KLPropertyList.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <cstdlib>
#include <mutex>

namespace {

// The folder set for the process, else the one found at first use.
struct ChosenPath {
    std::mutex mutex;
    std::optional<std::filesystem::path> path;
};

ChosenPath& chosenPath() {
    static base::NoDestructor<ChosenPath> chosen;
    static const base::ResetRegistry::Registration reset("KLBundle", [] {
        std::lock_guard lock(chosen->mutex);
        chosen->path.reset();
    });
    return *chosen;
}

std::filesystem::path findResources() {
    if (const char* folder = std::getenv("KELVOR_RESOURCES"); folder != nullptr && *folder != '\0') {
        return folder;
    }
    // When the link cannot be read, error stays set and the loop below is skipped, leaving the
    // relative fallback.
    std::error_code error;
    std::filesystem::path at = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    while (!error && !at.empty()) {
        // A folder without "resources" is no failure: the walk goes on upwards.
        std::error_code missing;
        if (std::filesystem::is_directory(at / "resources", missing)) {
            return at / "resources";
        }
        // The root is its own parent, so without this stop the walk would go /a/b, /a, / and then
        // / forever.
        if (at == at.parent_path()) {
            break;
        }
        at = at.parent_path();
    }
    return "resources";
}

} // namespace

std::filesystem::path KLBundle::resourcePath() {
    ChosenPath& chosen = chosenPath();
    std::lock_guard lock(chosen.mutex);
    if (!chosen.path) {
        chosen.path = findResources();
    }
    return *chosen.path;
}

void KLBundle::setResourcePath(std::filesystem::path path) {
    ChosenPath& chosen = chosenPath();
    std::lock_guard lock(chosen.mutex);
    if (path.empty()) {
        chosen.path.reset();
    } else {
        chosen.path = std::move(path);
    }
}

std::optional<std::filesystem::path> KLBundle::pathForResource(std::string_view name, std::string_view type) {
    std::string file(name);
    if (!type.empty()) {
        file += ".";
        file += type;
    }
    const std::filesystem::path path = resourcePath() / file;
    std::error_code error;
    // With name and type both empty the path would be the folder itself, which exists, so that
    // case is refused explicitly.
    if (file.empty() || !std::filesystem::exists(path, error)) {
        return std::nullopt;
    }
    return path;
}

base::Value KLBundle::infoDictionary() {
    const auto path = pathForResource("Info", "plist");
    // The file is read again on each call, so a folder set later takes effect at once.
    auto read = path ? KLPropertyList::readFile(*path) : base::fail(base::kFileDomain, ENOENT, "not in the bundle");
    if (!read || !read->isDictionary()) {
        return base::Value(base::Dictionary{});
    }
    return *read;
}

std::optional<std::string> KLBundle::objectForInfoDictionaryKey(std::string_view key) {
    const base::Value info = infoDictionary();
    // An entry of another kind, such as a number, gives nothing; it is not converted to text.
    if (const auto text = info[key].asString()) {
        return std::string(*text);
    }
    return std::nullopt;
}
