#pragma once
// XML property lists over base::Value: the format of the client's bundled settings ("tessel", skins ...) and
// of the engine's property-list request bodies.
//
// dict, array, string, integer, real, true/false and data map to the Value kinds of the same meaning; a date
// reads as seconds since 1970 (a double). Writing indents with tabs and refuses a null anywhere, which a
// property list cannot hold. Not for binary property lists.

#include "platform/base/Status.h"
#include "platform/base/Value.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class KLPropertyList {
public:
    // Nothing for text that is not a well-formed XML property list.
    static base::Result<base::Value> read(std::string_view xml);
    static base::Result<base::Value> readFile(const std::filesystem::path& file);
    static std::optional<std::string> write(const base::Value& value);
};
