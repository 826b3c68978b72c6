#pragma once
// The signed-in member's friends' head-picture addresses by friend id, kept in Documents/friendHeadURL/<id>
// as a property list, so that a head can be shown from an id alone. One per member: a service of the member's
// session (KCUserSession::friendHeads()), made for whoever is signed in and dropped when the
// session ends. The own friends list fills it each time it comes from the server.
//
// Made by the session on whichever thread asks first; used on the main thread only.

#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KCFriendHeadURLManager {
public:
    // The signed-in member's, reading the member's file (how the session makes it).
    static std::shared_ptr<KCFriendHeadURLManager> create();

    std::optional<std::string> getFriendHeadURLWithFriendId(std::string_view friendId) const;
    // Each entry's "head_url" under its "user_id" as decimal text (a later entry for the same id wins; entries
    // without a head are skipped), then the whole map written atomically. False when the write failed.
    bool writeToDictionaryWithArray(const base::Array& friends);

    // Documents, or the named folder in it, made a folder when something else stands there.
    static std::filesystem::path getDocumentsDirectoryWithSubDir(std::optional<std::string_view> name);

    const std::filesystem::path& friendHeadURLFilePath() const { return filePath_; }

private:
    KCFriendHeadURLManager();

    base::Dictionary urls_;
    std::filesystem::path filePath_;
    base::SequenceChecker sequence_;
};
