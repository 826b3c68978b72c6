/*
 * Holds the state that the services share and saves the lasting part of it as one JSON text. The
 * constructor reads the old file, then keep() registers each part and at once gives it its saved
 * value; persist() later asks the registered parts for their present values and writes the file if
 * the text differs. Settings and host addresses are guarded by mutex_, the saving by
 * persistMutex_. The expandHosts() pair puts the current hosts into texts and nested values.
 */
#include "server/ServerState.h"

#include "server/api/AccountsApi.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileManager.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"

namespace server {

// The uploads are built from the member stateDir_, which is declared before them and so is already
// set; the parameter has been moved from by then.
ServerState::ServerState(World world, std::filesystem::path stateDir, bool startClean)
    : world_(std::move(world)), members_(AccountsApi::kFirstRegisteredUid), stateDir_(std::move(stateDir)),
      uploads_(stateDir_) {
    if (!stateDir_.empty()) {
        const auto file = stateDir_ / kStateFileName;
        // A clean start reads nothing, even when the old file cannot be removed; the first save replaces it.
        if (startClean) {
            if (const auto removed = base::FileManager::remove(file); !removed)
                base::log(base::LogLevel::Warning, "stand-in: " + removed.error().message());
            // With an error code remove_all does not throw on a file system error, so a folder
            // that cannot be removed does not stop the start.
            std::error_code ignored;
            std::filesystem::remove_all(stateDir_ / "uploads", ignored);
        } else if (auto bytes = base::AtomicFile::read(file)) {
            auto read = base::Json::read(*bytes);
            // Valid JSON that is not a dictionary, such as a list, is treated as unreadable too.
            if (read && read->isDictionary()) {
                saved_ = std::move(*read);
                // Remembering the text as read lets the first persist() skip the write if nothing
                // has changed.
                written_.assign(bytes->begin(), bytes->end());
            } else {
                base::log(base::LogLevel::Warning, "stand-in: unreadable state, starting empty: " + file.string());
            }
        }
    }
    keep(
        "sessions", [this] { return sessions_.toValue(); }, [this](const base::Value& v) { sessions_.restore(v); });
    keep(
        "members", [this] { return members_.toValue(); }, [this](const base::Value& v) { members_.restore(v); });
    keep(
        "posts", [this] { return posts_.toValue(); }, [this](const base::Value& v) { posts_.restore(v); });
}

void ServerState::keep(std::string name, std::function<base::Value()> save,
                       const std::function<void(const base::Value&)>& restore) {
    std::lock_guard lock(persistMutex_);
    // Restored before it is registered and under the same lock, so persist() cannot save the part
    // while it is still empty and overwrite what was kept. Neither callback may call keep() or
    // persist(), which take this lock again.
    restore(saved_[name]);
    kept_.push_back(KeptPart{std::move(name), std::move(save)});
}

bool ServerState::persist() {
    if (stateDir_.empty())
        return true;
    std::lock_guard lock(persistMutex_);
    base::Dictionary state{{"version", 1}};
    for (const auto& part : kept_)
        state.set(part.name, part.save());
    std::string text = base::Json::write(base::Value(std::move(state)));
    if (text == written_)
        return true;
    if (!base::FileManager::createDirectories(stateDir_) ||
        !base::AtomicFile::write(stateDir_ / kStateFileName, text)) {
        base::log(base::LogLevel::Error, "stand-in: cannot write its state in " + stateDir_.string());
        return false;
    }
    // Set only after a successful write, so after a failure the next persist() sees a difference
    // and tries again.
    written_ = std::move(text);
    return true;
}

void ServerState::setCompressReplies(bool compress) {
    std::lock_guard lock(mutex_);
    compressReplies_ = compress;
}

bool ServerState::compressReplies() const {
    std::lock_guard lock(mutex_);
    return compressReplies_;
}

void ServerState::setMcsUrls(std::vector<std::string> urls) {
    std::lock_guard lock(mutex_);
    mcsUrls_ = std::move(urls);
}

std::vector<std::string> ServerState::mcsUrls() const {
    std::lock_guard lock(mutex_);
    // Worked out at each call, so the fallback follows a later setHosts().
    if (mcsUrls_.empty())
        return {apiBase_ + "/api"};
    return mcsUrls_;
}

void ServerState::setHosts(std::string apiBase, std::string imageBase, std::string webBase, std::string siteBase) {
    std::lock_guard lock(mutex_);
    apiBase_ = std::move(apiBase);
    imageBase_ = std::move(imageBase);
    webBase_ = std::move(webBase);
    siteBase_ = std::move(siteBase);
}

std::string ServerState::apiBaseUrl() const {
    std::lock_guard lock(mutex_);
    return apiBase_ + "/api";
}

std::string ServerState::expandHosts(std::string_view text) const {
    static constexpr std::string_view img = "{img}";
    static constexpr std::string_view web = "{web}";
    static constexpr std::string_view site = "{site}";
    std::lock_guard lock(mutex_);
    // Only a placeholder at the very start is replaced, and only one: "{img}/a.jpg" becomes the
    // image base followed by "/a.jpg", while "see {img}" comes back unchanged.
    if (text.starts_with(img))
        return imageBase_ + std::string(text.substr(img.size()));
    if (text.starts_with(web))
        return webBase_ + std::string(text.substr(web.size()));
    if (text.starts_with(site))
        return siteBase_ + std::string(text.substr(site.size()));
    return std::string(text);
}

// Walks nested arrays and dictionaries and builds new ones, leaving the given value as it was. It
// takes no lock itself: the text overload locks mutex_ for each string, and holding it here as
// well would lock it twice.
base::Value ServerState::expandHosts(const base::Value& value) const {
    switch (value.kind()) {
    case base::Value::Kind::String:
        return expandHosts(*value.asString());
    case base::Value::Kind::Array: {
        base::Array items;
        for (const auto& item : value.asArray())
            items.push_back(expandHosts(item));
        return items;
    }
    case base::Value::Kind::Dictionary: {
        base::Dictionary entries;
        // Only the values are expanded; a key keeps its text even if it begins with a placeholder.
        for (const auto& [key, item] : value.asDictionary())
            entries.set(key, expandHosts(item));
        return entries;
    }
    default:
        return value;
    }
}

} // namespace server
