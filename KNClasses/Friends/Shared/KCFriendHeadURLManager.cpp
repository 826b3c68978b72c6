/*
 * Maps friend ids to head addresses in memory and mirrors the map to one property list per member.
 * The file is read once, when the object is made; lookups after that touch memory only. Writing
 * merges new entries into the map and rewrites the whole file, so friends missing from a later
 * list keep their last address.
 */
#include "KNClasses/Friends/Shared/KCFriendHeadURLManager.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/KLPropertyList.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileLocations.h"

#include <mutex>
#include <system_error>

namespace {

std::mutex& instanceLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<KCFriendHeadURLManager>& instance() {
    static std::shared_ptr<KCFriendHeadURLManager> shared;
    return shared;
}

// A user id as the reply gives it, a number or a text, in full 64 bits.
std::optional<std::string> idText(const base::Value& value) {
    // The number 42 and the text "42" both give the key "42", so either form in a reply finds the
    // same entry.
    if (const auto number = value.asInt64()) {
        return std::to_string(*number);
    }
    if (const auto text = value.asString(); text && !text->empty()) {
        return std::string(*text);
    }
    return std::nullopt;
}

} // namespace

std::shared_ptr<KCFriendHeadURLManager> KCFriendHeadURLManager::getInstance() {
    std::lock_guard hold(instanceLock());
    // Another member signed in since it was made: the file of the one signed in now.
    if (!instance() || instance()->userId_ != KCMainUser::getInstance()->userId().value_or(0)) {
        // Plain new, because make_shared cannot reach the private constructor. A caller still
        // holding the previous object keeps it, with the previous member's map and path.
        instance().reset(new KCFriendHeadURLManager());
    }
    return instance();
}

void KCFriendHeadURLManager::destory() {
    std::lock_guard hold(instanceLock());
    instance().reset();
}

KCFriendHeadURLManager::KCFriendHeadURLManager() {
    userId_ = KCMainUser::getInstance()->userId().value_or(0);
    // With nobody signed in the id is 0 and the file is named "0".
    filePath_ = getDocumentsDirectoryWithSubDir("friendHeadURL") / std::to_string(userId_);
    if (const auto saved = KLPropertyList::readFile(filePath_); saved && saved->isDictionary()) {
        urls_ = saved->asDictionary();
    }
}

std::optional<std::string> KCFriendHeadURLManager::getFriendHeadURLWithFriendId(std::string_view friendId) const {
    const auto text = urls_.find(friendId).asString();
    return text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
}

bool KCFriendHeadURLManager::writeToDictionaryWithArray(const base::Array& friends) {
    for (const base::Value& entry : friends) {
        const auto id = idText(entry.find("user_id"));
        const auto head = entry.find("head_url").asString();
        if (id && head) {
            urls_.set(*id, base::Value(std::string(*head)));
        }
    }
    const auto text = KLPropertyList::write(base::Value(urls_));
    // The map has already changed when this fails, so lookups give the new addresses although the
    // file lacks them.
    return text && base::AtomicFile::write(filePath_, *text).ok();
}

std::filesystem::path KCFriendHeadURLManager::getDocumentsDirectoryWithSubDir(std::optional<std::string_view> name) {
    std::filesystem::path path = base::FileLocations::shared().documents();
    if (name) {
        path /= *name;
    }
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) {
        std::filesystem::remove_all(path, error);
        // Makes one level only, so Documents itself must exist. Errors are dropped and the path is
        // returned either way.
        std::filesystem::create_directory(path, error);
    }
    return path;
}
