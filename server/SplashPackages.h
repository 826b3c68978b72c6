#pragma once
// The splash packages the image host serves under "/splash/<id>.zip": a zip archive (stored, not deflated)
// with an "index.html" carrying the client's placeholders and a small picture folder. A name with "leaving"
// in it also holds an entry "../escaped.html" that would leave the package's folder.

#include "platform/base/Value.h"

#include <optional>
#include <string_view>

namespace server {

struct SplashPackages {
    // The archive for the path, or nothing when the path names no package.
    static std::optional<base::Bytes> packageFor(std::string_view path);
    // A zip archive of the entries (name, body), stored.
    static base::Bytes makeZip(const std::vector<std::pair<std::string, std::string>>& entries);
};

} // namespace server
