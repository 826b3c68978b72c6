// The per-member cache of group profiles and members, and the groups' shared wait for the position.

#include "tests/KNClasses/Chat/Home/ChatHomeFixture.h"

#include "KNClasses/Floors/GroupsShared/KNGroupCreationManager.h"
#include "KNClasses/Floors/GroupsShared/KNGroupLogicManagerBasic.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/GroupsShared/KNGroupPersistenceCommon.h"
#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/Location/KCLocationCache.h"

#include "KCCommon/KCError.h"
#include "platform/base/Date.h"
#include "platform/device/LocationManager.h"

#include "tests/support/ClientReset.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace groupstest {
namespace {

using chathometest::kMe;
using P = KNGroupPersistenceCommon;

// Saves, reads and damages the group files on disk, counting file reads to tell a disk answer from
// a memory answer. The second fixture hands KCLBSCacheManager a position, or none, and checks what
// reaches callers waiting through KNGroupManager, KNGroupCreationManager and KNGroupLocationWait.
// Both halves work on state that outlives one call: the current user id, the one memory copy and
// the location singletons. A test that switches one of these has to put it back or tear it down,
// and a test that writes a file behind the store's back has to drop the memory copy before
// reading.
class GroupCacheTest : public chathometest::ChatHomeTest {
protected:
    static base::Value profile(std::string name) {
        return base::Value(base::Dictionary{{"groupName", base::Value(std::move(name))}});
    }
    // "-" stands for no value at all and "" for a value without a string groupName, so a failed
    // comparison shows which of the two happened.
    static std::string nameIn(const std::optional<base::Value>& value) {
        return value ? std::string((*value)["groupName"].asString().value_or("")) : "-";
    }
};

TEST_F(GroupCacheTest, FilesLiveUnderTheMemberAndGroupAndTheMemoryCopyServesOneKey) {
    EXPECT_EQ(P::KNGroupPersistencePath(7001), KCMainUser::documentPath() / "lbsgroup" / std::to_string(kMe) / "7001");
    EXPECT_FALSE(P::KNGroupPersistenceGetGroupProfileInfo(7001)) << "never saved";
    // A null value is refused, so it leaves no profile behind that a later read would have to tell
    // apart from a missing one.
    EXPECT_FALSE(P::KNGroupPersistenceSaveGroupProfileInfo(7001, base::Value()));
    ASSERT_TRUE(P::KNGroupPersistenceSaveGroupProfileInfo(7001, profile("甲")));
    ASSERT_TRUE(P::KNGroupPersistenceSaveGroupProfileInfo(7002, profile("乙")));
    ASSERT_TRUE(std::filesystem::exists(P::KNGroupPersistencePath(7002) / "lbsgroupProfile"));

    // Group A twice: the second read is the memory copy.
    const int64_t reads = P::fileReadsForTesting();
    EXPECT_EQ(nameIn(P::KNGroupPersistenceGetGroupProfileInfo(7001)), "甲");
    EXPECT_EQ(nameIn(P::KNGroupPersistenceGetGroupProfileInfo(7001)), "甲");
    EXPECT_EQ(P::fileReadsForTesting(), reads + 1);

    // A late save of A while B is the key: B's read never answers A.
    EXPECT_EQ(nameIn(P::KNGroupPersistenceGetGroupProfileInfo(7002)), "乙");
    ASSERT_TRUE(P::KNGroupPersistenceSaveGroupProfileInfo(7001, profile("甲2")));
    EXPECT_EQ(nameIn(P::KNGroupPersistenceGetGroupProfileInfo(7002)), "乙");
    // The new name must come back although 7002 was the group being read when 7001 was saved. A
    // stale copy of 7001 would still say 甲.
    EXPECT_EQ(nameIn(P::KNGroupPersistenceGetGroupProfileInfo(7001)), "甲2");

    // Members are arrays; a profile is no member list.
    EXPECT_FALSE(P::KNGroupPersistenceSaveGroupMembers(7001, profile("x")));
    ASSERT_TRUE(P::KNGroupPersistenceSaveGroupMembers(7001, base::Value(base::Array{profile("m")})));
    EXPECT_EQ(P::KNGroupPersistenceGetGroupMembers(7001)->size(), 1u);

    // Another member's read answers that member's files.
    KCMainUser::sharedInstance()->setUserId(int64_t{200000002});
    // The group id is the same and the memory copy was last filled for kMe, so the member has to
    // be part of the key. Keyed by group alone, this read would hand one member's profile to
    // another.
    EXPECT_FALSE(P::KNGroupPersistenceGetGroupProfileInfo(7001));
    KCMainUser::sharedInstance()->setUserId(kMe);
    EXPECT_EQ(nameIn(P::KNGroupPersistenceGetGroupProfileInfo(7001)), "甲2");
}

TEST_F(GroupCacheTest, ADamagedFileReadsAsNoneAndAFolderThatCannotBeMadeFailsTheSave) {
    ASSERT_TRUE(P::KNGroupPersistenceSaveGroupProfileInfo(7001, profile("甲")));
    // The third string is built with its length because it starts with a zero byte. Built from the
    // literal alone it would be empty and merely repeat the first case.
    for (const std::string damage : {std::string(), std::string("not an archive"), std::string("\x00\x01\x02", 3)}) {
        std::ofstream(P::KNGroupPersistencePath(7001) / "lbsgroupProfile", std::ios::binary | std::ios::trunc)
            << damage;
        // Without this the read could be answered by the copy kept from the save, and the damaged
        // bytes would never be parsed.
        P::updateCatch();
        EXPECT_FALSE(P::KNGroupPersistenceGetGroupProfileInfo(7001)) << damage.size();
    }
    // A file where the group's folder belongs.
    std::filesystem::create_directories(P::KNGroupPersistencePath(7009).parent_path());
    std::ofstream(P::KNGroupPersistencePath(7009)) << "x";
    EXPECT_FALSE(P::KNGroupPersistenceSaveGroupProfileInfo(7009, profile("丙")));
    // A failed save still changes what the next read of that group answers. Reading a value back
    // is therefore no proof that it reached the disk; only the save's result tells that.
    EXPECT_EQ(nameIn(P::KNGroupPersistenceGetGroupProfileInfo(7009)), "丙") << "the memory copy was replaced";
}

// The fuzz target of the cache reader starts from a member file as the cache writes it today: the server's member
// objects. KELVOR_WRITE_FUZZ_SEEDS=1 writes the seed again when the cache's form changes.
TEST_F(GroupCacheTest, TheMemberFilesFuzzSeedIsWhatTheCacheWritesNow) {
    // The value types matter as much as the values: user_id and university_id are integers, while
    // institution_id is the string "21". The last check of this test depends on that string being
    // turned into a number.
    const auto member = [](int64_t uid, std::string name, int64_t gender, int64_t identity, int64_t admin) {
        return base::Value(base::Dictionary{
            {"user_id", base::Value(uid)},
            {"user_name", base::Value(std::move(name))},
            {"user_head_url", base::Value("http://img.kelvor.test/head/" + std::to_string(uid) + "_head.jpg")},
            {"user_gender", base::Value(gender)},
            {"is_group_admin", base::Value(admin)},
            {"identity", base::Value(identity)},
            {"university_id", base::Value(int64_t{1001})},
            {"university_name", base::Value("北京大学")},
            {"institution_id", base::Value("21")},
            {"institution_name", base::Value("信息科学技术学院")}});
    };
    // These members are fixed because the resulting bytes are compared with the seed file.
    // Changing one of them means writing the seed again.
    ASSERT_TRUE(P::KNGroupPersistenceSaveGroupMembers(
        7001, base::Value(base::Array{member(200000001, "王小明", 1, 1, 0), member(200000002, "李娜", 2, 2, 1),
                                      member(200000003, "张伟", 1, 3, 0)})));
    std::ifstream written(P::KNGroupPersistencePath(7001) / P::kMembersFileName, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()};
    // Stops before the seed is touched, so an empty read can neither overwrite it nor match an
    // empty one.
    ASSERT_FALSE(bytes.empty());
    const auto seed = testsupport::sourcePath("fuzz/corpus/group_cache/members.archive");
    // Only the exact value "1" writes. The write comes before the comparison, and the temporary
    // stream closes at the end of its statement, so a run that renews the seed compares against
    // the new bytes.
    if (const char* write = std::getenv("KELVOR_WRITE_FUZZ_SEEDS"); write && std::string_view(write) == "1") {
        std::ofstream(seed, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::ifstream committed(seed, std::ios::binary);
    const std::string seedBytes{std::istreambuf_iterator<char>(committed), std::istreambuf_iterator<char>()};
    EXPECT_EQ(seedBytes, bytes) << "the seed is in an older form: run with KELVOR_WRITE_FUZZ_SEEDS=1";

    // The seed reads back as the members it was made of.
    std::ofstream(P::KNGroupPersistencePath(7001) / P::kMembersFileName, std::ios::binary | std::ios::trunc)
        << seedBytes;
    // Makes the members come from the seed bytes just written; the copy from the earlier save
    // would pass whatever the seed held.
    P::updateCatch();
    const auto members = P::KNGroupPersistenceGetGroupMembers(7001);
    ASSERT_TRUE(members && members->isArray());
    ASSERT_EQ(members->size(), 3u);
    // Index 1 is 李娜, the one member made with is_group_admin 1, so the flag is seen to follow her
    // entry.
    const auto second = KNGroupMemberItem::initWithServerDictionary((*members)[1]);
    EXPECT_EQ(second->userId, 200000002u);
    EXPECT_TRUE(second->isAdmin);
    EXPECT_EQ(second->institutionId, 21u);
}

// A screen that holds the location cache's one delegate for itself.
class OtherDelegate : public KCLBSCacheManagerDelegate {
public:
    void preLocateFinished(const KCLocationCache&) override { ++answers; }
    void preLocateFailed(const KCError&) override { ++answers; }
    // Success and failure count alike, since the test asks only whether this delegate was
    // answered.
    int answers = 0;
};

class GroupLocationWaitTest : public chathometest::ChatHomeTest {
protected:
    // Runs before the base fixture is taken down and drops the singleton, so a stored position or
    // delegate doesn't reach the next test.
    ~GroupLocationWaitTest() override { KCLBSCacheManager::destory(); }
    // Coordinates are whole millionths of a degree: 40500000 is read back below as 40.5 and
    // 116300000 as 116.3.
    void locateAt(int64_t latitude, int64_t longitude) {
        auto location = std::make_shared<KCLocationCache>();
        location->setLatitude(latitude);
        location->setLongitude(longitude);
        location->setGateSite("海淀区颐和园路5号");
        location->setCacheTimeStamp(base::Date::now());
        KCLBSCacheManager::sharedInstance()->saveLocationCache(location);
    }
};

TEST_F(GroupLocationWaitTest, EveryWaiterIsAnsweredOnceWhoeverHoldsTheDelegate) {
    locateAt(40500000, 116300000);
    std::vector<std::string> heard;
    // Makes one callback per waiter, each with its own copy of the name. A failed assertion
    // returns from the callback before the name is added, so the list compared later comes up
    // short as well.
    const auto record = [&heard](std::string who) {
        return [&heard, who](const std::optional<base::Value>& location,
                             const std::shared_ptr<KNGroupMapAnnotation>& annotation) {
            ASSERT_TRUE(location);
            ASSERT_TRUE(annotation);
            EXPECT_DOUBLE_EQ(*(*location)["latitude"].asDouble(), 40.5);
            EXPECT_DOUBLE_EQ(annotation->latitude, 40.5);
            EXPECT_EQ(annotation->title, "海淀区颐和园路5号");
            heard.push_back(who);
        };
    };
    KNGroupManager::sharedInstance()->getUserLocation(record("groups"));
    KNGroupCreationManager::sharedInstance()->getUserLocation(record("creation"));
    int tab = 0;
    // The sum tells the outcomes apart: 1 is a single position, 2 would be two of them, and 100 or
    // more means a failure was heard.
    KNGroupLocationWait::wait([&tab](const KCLocationCache* location, const KCError*) { tab += location ? 1 : 100; });
    // Another screen takes the one delegate before the answers come.
    const auto other = std::make_shared<OtherDelegate>();
    KCLBSCacheManager::sharedInstance()->setDelegate(other);
    KCLBSCacheManager::sharedInstance()->getLocCache();
    runUntilIdle();
    // Sorted because the order in which waiters are answered is not part of what is tested.
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string>{"creation", "groups"}));
    EXPECT_EQ(tab, 1);
    EXPECT_GE(other->answers, 1);
    // A waiter left in the list could be answered again by a later fix.
    EXPECT_EQ(KNGroupLocationWait::waitingCountForTesting(), 0u);
    ASSERT_TRUE(KNGroupManager::sharedInstance()->userLocation());
    EXPECT_DOUBLE_EQ(KNGroupManager::sharedInstance()->userLocation()->longitude, 116.3);

    // No position at all: the waiters hear a failure, and the last answer is kept.
    KCLBSCacheManager::sharedInstance()->saveLocationCache(nullptr);
    // With the stored position cleared and the services off, neither the cache nor the device can
    // supply an answer.
    device::LocationManager::setLocationServicesEnabled(false);
    std::optional<bool> located;
    KNGroupManager::sharedInstance()->getUserLocation(
        [&](const std::optional<base::Value>& location, const auto&) { located = location.has_value(); });
    // A failure decided at once is told after the cache's short pause.
    advanceBy(KCLBSCacheManager::kAnswerDelay);
    // Comes before the assertions, which may leave the test early, so the switched-off services
    // don't carry over.
    testsupport::restart<device::LocationManager>();
    ASSERT_TRUE(located);
    EXPECT_FALSE(*located);
    EXPECT_DOUBLE_EQ(KNGroupManager::sharedInstance()->userLocation()->latitude, 40.5);
}

TEST_F(GroupLocationWaitTest, ADeviceThatNeverFixesItsPositionEndsTheWaitWithAFailure) {
    std::optional<bool> located;
    KNGroupLocationWait::wait([&](const KCLocationCache* location, const KCError* error) {
        located = location != nullptr;
        EXPECT_TRUE(error);
    });
    runUntilIdle();
    // This asks whether an answer came at all, not what it was: the optional must still be empty.
    // Only after the limit has passed does its value matter.
    EXPECT_FALSE(located) << "still locating";
    advanceBy(KNGroupLocationWait::kLimitSeconds + 0.1);
    ASSERT_TRUE(located);
    EXPECT_FALSE(*located);
}

} // namespace
} // namespace groupstest
