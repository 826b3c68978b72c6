#pragma once
// The bytes members uploaded (photos of a status, chat photos), by the image-host path their reply named
// ("/photo/200000001/910000001.jpg"), so that what was sent is what is seen. With a state folder the files
// are also written under its "uploads" folder and survive a restart of the stand-in. Thread-safe.

#include "platform/base/Value.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace server {

class UploadedFiles {
public:
    explicit UploadedFiles(std::filesystem::path stateDir = {});

    void keep(std::string_view path, base::Bytes bytes);
    std::optional<base::Bytes> find(std::string_view path) const;

private:
    std::optional<std::filesystem::path> fileOf(std::string_view path) const;

    const std::filesystem::path folder_;
    mutable std::mutex mutex_;
    mutable std::map<std::string, base::Bytes, std::less<>> files_;
};

} // namespace server
