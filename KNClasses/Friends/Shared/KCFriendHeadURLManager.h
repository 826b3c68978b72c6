#pragma once
// The signed-in member's friends' head-picture addresses by friend id, kept in Documents/friendHeadURL/<id>
// as a property list, so that a head can be shown from an id alone. One object per process, bound to the member
// who was signed in when it was made; destory() ends it, and the next getInstance() (or the first after another
// member signed in) binds whoever is signed in. The own friends list fills it each time it comes from the server.
//
// getInstance() may be called from any thread; everything else on the main thread.

#include "platform/base/Value.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KCFriendHeadURLManager {
public:
    static std::shared_ptr<KCFriendHeadURLManager> getInstance();
    static void destory();

    std::optional<std::string> getFriendHeadURLWithFriendId(std::string_view friendId) const;
    // Each entry's "head_url" under its "user_id" as decimal text (a later entry for the same id wins; entries
    // without a head are skipped), then the whole map written atomically. False when the write failed.
    bool writeToDictionaryWithArray(const base::Array& friends);

    // Documents, or the named folder in it, made a folder when something else stands there.
    static std::filesystem::path getDocumentsDirectoryWithSubDir(std::optional<std::string_view> name);

    const std::filesystem::path& friendHeadURLFilePath() const { return filePath_; }

private:
    KCFriendHeadURLManager();

    int64_t userId_ = 0;
    base::Dictionary urls_;
    std::filesystem::path filePath_;
};
