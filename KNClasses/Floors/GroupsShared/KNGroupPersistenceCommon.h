#pragma once
// The last profile and member list of each group, per member, so that the group's page and member list show
// something at once while the server is asked again: "lbsgroup/<uid>/<gid>/lbsgroupProfile" and
// ".../lbsgroupMembers" under the documents folder, each a keyed archive of the client-key dictionaries,
// with a one-entry memory copy of each kind for the member and group asked last. Another member or group
// empties both copies, so one group's late save never answers for another.
//
// Main thread; the copies are changed under one lock.

#include "platform/base/Value.h"

#include <cstdint>
#include <filesystem>
#include <optional>

class KNGroupPersistenceCommon {
public:
    static constexpr std::string_view kFolderName = "lbsgroup";
    static constexpr std::string_view kProfileFileName = "lbsgroupProfile";
    static constexpr std::string_view kMembersFileName = "lbsgroupMembers";

    static std::filesystem::path KNGroupPersistencePath(int64_t groupId);
    // True when the key is the signed-in member and this group; otherwise the key becomes them and both copies
    // are emptied.
    static bool isCurrentId(int64_t groupId);
    static void updateCatch();

    // False for nothing to save (a value that is no dictionary) or a folder that cannot be made.
    static bool KNGroupPersistenceSaveGroupProfileInfo(int64_t groupId, const base::Value& profile);
    static std::optional<base::Value> KNGroupPersistenceGetGroupProfileInfo(int64_t groupId);
    // False for a value that is no array or a folder that cannot be made.
    static bool KNGroupPersistenceSaveGroupMembers(int64_t groupId, const base::Value& members);
    static std::optional<base::Value> KNGroupPersistenceGetGroupMembers(int64_t groupId);

    // The file reads of this process, to tell a memory answer from a file answer.
    static int64_t fileReadsForTesting();
    static void resetForTesting();
};
