// The group cache's files live on the device and may be damaged: whatever a profile or member file holds, a
// read answers a dictionary (profile), an array (members) or nothing, and the records build from it.
#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/GroupsShared/KNGroupPersistenceCommon.h"

#include "KCCommon/KCMainUser.h"
#include "platform/base/FileLocations.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

std::filesystem::path groupCacheFolder() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("fuzz_group_cache_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        base::FileLocations::setShared(base::FileLocations(path));
        KCMainUser::sharedInstance()->setUserId(int64_t{200000001});
        return KNGroupPersistenceCommon::KNGroupPersistencePath(7001);
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto folder = groupCacheFolder();
    std::filesystem::create_directories(folder);
    for (const auto name : {KNGroupPersistenceCommon::kProfileFileName, KNGroupPersistenceCommon::kMembersFileName}) {
        std::ofstream(folder / name, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    KNGroupPersistenceCommon::updateCatch();
    if (const auto profile = KNGroupPersistenceCommon::KNGroupPersistenceGetGroupProfileInfo(7001)) {
        if (!profile->isDictionary()) {
            std::abort();
        }
        (void)KNGroupItem::initWithDictionary(*profile);
    }
    if (const auto members = KNGroupPersistenceCommon::KNGroupPersistenceGetGroupMembers(7001)) {
        if (!members->isArray()) {
            std::abort();
        }
        for (const base::Value& member : members->asArray()) {
            (void)KNGroupMemberItem::initWithServerDictionary(member);
        }
    }
    return 0;
}
