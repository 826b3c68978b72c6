#pragma once
// The application's bundle: the folder of resources that ship with the client (skins, "tessel.bundle",
// hosts, the information dictionary "Info.plist").
//
// The host sets the folder at start; until then it is the folder named by KELVOR_RESOURCES, else the first
// "resources" folder found beside the executable or above it (a build tree inside the checkout finds the
// checkout's own), else "resources" in the working folder.

#include "platform/base/Value.h"

#include <filesystem>
#include <optional>
#include <string_view>

class KLBundle {
public:
    static std::filesystem::path resourcePath();
    // An empty path forgets the choice: the next use looks again.
    static void setResourcePath(std::filesystem::path path);

    // The path of a resource in the bundle ("tessel.bundle", or a name and a type); nothing when missing.
    static std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type = {});

    // "Info.plist" of the bundle; an empty dictionary when it is missing or unreadable.
    static base::Value infoDictionary();
    static std::optional<std::string> objectForInfoDictionaryKey(std::string_view key);
};
