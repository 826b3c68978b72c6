/*
 * Keeps a map from friend id to head address in memory, loaded from the member's property list on
 * construction and saved whole after each batch of friends. Lookups read the map alone and never
 * touch the disk. The file path is fixed at construction from the user id of that moment, so
 * another member needs another instance.
 */
#include "KNClasses/Floors/FriendsShared/KCFriendHeadURLManager.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/KLPropertyList.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileLocations.h"

#include <cstdint>
#include <system_error>

namespace {

// A user id as the reply gives it, a number or a text, in full 64 bits.
std::optional<std::string> idText(const base::Value& value) {
    // The number 42 and the text "42" both give the key "42", so either form of a reply updates
    // the same entry.
    if (const auto number = value.asInt64()) {
        return std::to_string(*number);
    }
    if (const auto text = value.asString(); text && !text->empty()) {
        return std::string(*text);
    }
    return std::nullopt;
}

} // namespace

std::shared_ptr<KCFriendHeadURLManager> KCFriendHeadURLManager::create() {
    return std::shared_ptr<KCFriendHeadURLManager>(new KCFriendHeadURLManager());
}

KCFriendHeadURLManager::KCFriendHeadURLManager() {
    const int64_t userId = KCMainUser::sharedInstance()->userId().value_or(0);
    filePath_ = getDocumentsDirectoryWithSubDir("friendHeadURL") / std::to_string(userId);
    // A file that cannot be read, or that holds something other than a dictionary, leaves the map
    // empty.
    if (const auto saved = KLPropertyList::readFile(filePath_); saved && saved->isDictionary()) {
        urls_ = saved->asDictionary();
    }
}

std::optional<std::string> KCFriendHeadURLManager::getFriendHeadURLWithFriendId(std::string_view friendId) const {
    sequence_.check();
    const auto text = urls_.find(friendId).asString();
    return text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
}

bool KCFriendHeadURLManager::writeToDictionaryWithArray(const base::Array& friends) {
    sequence_.check();
    for (const base::Value& entry : friends) {
        const auto id = idText(entry.find("user_id"));
        const auto head = entry.find("head_url").asString();
        // An entry without an id or head changes nothing, so an address saved earlier for that
        // friend survives.
        if (id && head) {
            urls_.set(*id, base::Value(std::string(*head)));
        }
    }
    const auto text = KLPropertyList::write(base::Value(urls_));
    return text && base::AtomicFile::write(filePath_, *text).has_value();
}

std::filesystem::path KCFriendHeadURLManager::getDocumentsDirectoryWithSubDir(std::optional<std::string_view> name) {
    std::filesystem::path path = base::FileLocations::sharedInstance().documents();
    if (name) {
        path /= *name;
    }
    std::error_code error;
    // A plain file of that name would make create_directory fail, so it is removed first; when
    // nothing is there, the removal does nothing. Only the last path level is created.
    if (!std::filesystem::is_directory(path, error)) {
        std::filesystem::remove_all(path, error);
        std::filesystem::create_directory(path, error);
    }
    return path;
}
