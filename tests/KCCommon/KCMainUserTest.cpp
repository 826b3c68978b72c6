// The signed-in member: its archive, its restore after a restart, its folders and its logout.

#include "KCCommon/KCMainUser.h"

#include "KLBaseLibs/KLUtility.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileLocations.h"
#include "platform/base/FileManager.h"
#include "platform/base/Json.h"
#include "platform/base/Keychain.h"
#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/UserDefaults.h"
#include "tests/support/ClientReset.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Drives the shared member object through sign-in, persist, restart, restore and logout, and
// checks what each step leaves in files, user defaults and keychain. The fixture points the shared
// file locations at a temporary directory and clears two default keys around each test. signIn
// only fills the object in memory: a test must call persist() before restart() if the next
// sharedInstance() is to bring the member back. The later tests cover id comparison, folder
// layout, head picture addresses and the start-up trace.
class KCMainUserTest : public ::testing::Test {
protected:
    // The temporary directory is a member, so it exists before this body runs and the shared
    // locations can point at it. The defaults are reached through a process-wide object, hence the
    // explicit removal: an id left by another test would otherwise still be remembered here.
    KCMainUserTest() {
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        defaults().removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
        defaults().removeObjectForKey(KCMainUser::kVipClickUrlKey);
    }
    // Runs before the directory member is destroyed. The hosts variable is unset here and not at
    // the end of the test that sets it, because a failed ASSERT leaves the test body early and
    // would skip a cleanup placed there.
    ~KCMainUserTest() override {
        defaults().removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
        defaults().removeObjectForKey(KCMainUser::kVipClickUrlKey);
        unsetenv("KELVOR_HOSTS_FILE");
    }
    static base::UserDefaults& defaults() { return base::UserDefaults::standardUserDefaults(); }
    // Only builds the path and creates nothing; a test that needs the folder itself has to make
    // it.
    std::filesystem::path documents() const { return dir.path() / "Documents"; }

    // A member as a login fills it.
    static std::shared_ptr<KCMainUser> signIn(int64_t uid) {
        // Changes the one shared object in place, so a pointer obtained earlier sees the new
        // member too. Nothing is stored until the caller persists.
        auto user = KCMainUser::sharedInstance();
        user->setUserId(uid);
        user->setUserName("王小明");
        user->setHeadurl(std::optional<std::string>("http://img/h.jpg"));
        user->setLoginAccount("xiaoming@kelvor.test");
        user->setMd5Password("5f933566e6a228758725650790720349");
        user->setTicket("ticket-1");
        user->setSessionKey("session-1");
        user->setUserSecretKey("secret-1");
        user->setCheckIsNewUser(true);
        user->setIsGuide(true);
        user->setIsUINightMode(true);
        // Differs from 1, the value logout goes back to, so both the restore and the reset can be
        // told apart from a field that was never touched.
        user->setSample(5);
        user->setWeb_ticket("web-1");
        // This and the login date below are filled so that the restart test can show they do not
        // come back.
        user->setSessionId("chat-session");
        user->setLastLoginDate(1400000000);
        return user;
    }

    testsupport::TempDir dir;
};

// A fresh member has id 0. The login check looks for both keys, not for an id: it turns true at
// the end although the id was never set.
TEST_F(KCMainUserTest, WithoutAStoredMemberTheInstanceIsSignedOut) {
    auto user = KCMainUser::sharedInstance();
    EXPECT_EQ(user, KCMainUser::sharedInstance());
    EXPECT_EQ(user->userId(), 0);
    EXPECT_EQ(user->sessionKey(), "");
    EXPECT_FALSE(user->checkLoginInfo());
    EXPECT_TRUE(user->isMainUser());
    EXPECT_FALSE(user->isFeedTextMode());
    EXPECT_FALSE(user->isUINightMode());

    user->setSessionKey("s");
    EXPECT_FALSE(user->checkLoginInfo());
    // An empty secret key counts the same as none.
    user->setUserSecretKey("");
    EXPECT_FALSE(user->checkLoginInfo());
    user->setUserSecretKey("k");
    EXPECT_TRUE(user->checkLoginInfo());
}

// Covers the whole round trip. The session id disappears across the restart, which shows that the
// values compared here were read from storage and not from the object filled before it.
TEST_F(KCMainUserTest, APersistedMemberIsRestoredAfterARestart) {
    signIn(200000001)->persist();
    // Persisting leaves two traces: the id in the defaults, and an archive named "user" in a
    // folder named after that id.
    EXPECT_EQ(defaults().objectForKey(KCMainUser::kLastLoginUserIdKey).asInt64(), 200000001);
    EXPECT_TRUE(base::FileManager::fileExists(documents() / "200000001" / "user"));

    testsupport::restart<KCMainUser>();
    auto restored = KCMainUser::sharedInstance();
    EXPECT_EQ(restored->userId(), 200000001);
    EXPECT_EQ(restored->userName(), "王小明");
    EXPECT_EQ(restored->headurl(), "http://img/h.jpg");
    EXPECT_EQ(restored->loginAccount(), "xiaoming@kelvor.test");
    EXPECT_EQ(restored->md5Password(), "5f933566e6a228758725650790720349");
    EXPECT_EQ(restored->ticket(), "ticket-1");
    EXPECT_EQ(restored->sessionKey(), "session-1");
    EXPECT_EQ(restored->userSecretKey(), "secret-1");
    EXPECT_TRUE(restored->checkIsNewUser());
    EXPECT_TRUE(restored->isGuide());
    EXPECT_TRUE(restored->isUINightMode());
    EXPECT_EQ(restored->sample(), 5);
    EXPECT_EQ(restored->web_ticket(), "web-1");
    EXPECT_TRUE(restored->checkLoginInfo());
    // Not archived.
    EXPECT_FALSE(restored->sessionId());
    EXPECT_EQ(restored->lastLoginDate(), 0);
}

// Works in three stages: a new archive holds no secret, an archive with secrets is emptied of them
// on restore, and a second restart still finds them.
TEST_F(KCMainUserTest, TheSecretsLiveInTheKeychainAndAnEarlierArchiveMovesThereOnce) {
    signIn(200000003)->persist();
    const auto archive = documents() / "200000003" / "user";
    const auto stored = base::KeyedUnarchiver::unarchiveValueWithFile(archive);
    ASSERT_TRUE(stored);
    // Searching the archive as one JSON text finds a secret under whatever key it might sit.
    const std::string archived = base::Json::write(*stored);
    for (const char* secret : {"ticket-1", "web-1", "session-1", "secret-1", "5f933566e6a228758725650790720349"}) {
        EXPECT_EQ(archived.find(secret), std::string::npos) << secret;
    }

    // An archive as the earlier client wrote it, the secrets beside the profile, and no keychain item.
    base::Value old = *stored;
    // These values differ from the ones signIn stored, so a restored "session-old" can only stem
    // from this rewritten archive.
    old.set("mticket", base::Value("ticket-old"));
    old.set("msessionKey", base::Value("session-old"));
    old.set("mprivateSecretKey", base::Value("secret-old"));
    old.set("md5Password", base::Value("md5-old"));
    old.set("web_ticket", base::Value("web-old"));
    ASSERT_TRUE(base::KeyedArchiver::archiveRootObject(old, archive));
    // The persist above created this item with the newer secrets. It has to go before the restart,
    // or the member would have two sources for them.
    ASSERT_TRUE(base::Keychain::sharedInstance().deleteItem("KCMainUser.session", "200000003"));
    testsupport::restart<KCMainUser>();
    auto restored = KCMainUser::sharedInstance();
    EXPECT_TRUE(restored->checkLoginInfo()) << "still signed in";
    EXPECT_EQ(restored->sessionKey(), "session-old");
    EXPECT_EQ(restored->web_ticket(), "web-old");
    // Read only after sharedInstance() has restored the member, since the move happens as part of
    // that restore.
    EXPECT_EQ(base::Json::write(*base::KeyedUnarchiver::unarchiveValueWithFile(archive)).find("session-old"),
              std::string::npos);
    // The secrets now have to survive without the archive's copy, so this restart checks that the
    // move really stored them.
    testsupport::restart<KCMainUser>();
    EXPECT_EQ(KCMainUser::sharedInstance()->ticket(), "ticket-old");
    EXPECT_EQ(KCMainUser::sharedInstance()->md5Password(), "md5-old");

    // Signing out takes the item away.
    KCMainUser::sharedInstance()->logout();
    // The item is filed under a service name and the member's id, outside the temporary directory,
    // so logout has to delete it separately.
    EXPECT_FALSE(base::Keychain::sharedInstance().passwordData("KCMainUser.session", "200000003"));
}

// Both cases leave the defaults naming member 200000002 while no usable archive exists. The result
// is a signed-out member with id 0, not a half-filled one.
TEST_F(KCMainUserTest, AMissingOrDamagedArchiveGivesASignedOutMemberAndKeepsTheKey) {
    signIn(200000002)->persist();
    ASSERT_TRUE(base::AtomicFile::write(documents() / "200000002" / "user", std::string_view("not an archive")));
    testsupport::restart<KCMainUser>();
    EXPECT_EQ(KCMainUser::sharedInstance()->userId(), 0);
    EXPECT_FALSE(KCMainUser::sharedInstance()->checkLoginInfo());
    // A failed restore keeps the remembered id, unlike logout, which removes it.
    EXPECT_TRUE(defaults().objectForKey(KCMainUser::kLastLoginUserIdKey).asInt64());

    ASSERT_TRUE(base::FileManager::remove(documents() / "200000002" / "user"));
    testsupport::restart<KCMainUser>();
    EXPECT_EQ(KCMainUser::sharedInstance()->userId(), 0);
}

TEST_F(KCMainUserTest, LogoutClearsTheSameObjectAndItsArchiveButKeepsTheFolder) {
    auto user = signIn(200000001);
    user->persist();
    // Taken before logout, because afterwards the member has no folder path to ask for.
    const auto folder = user->userDocumentPath();
    EXPECT_EQ(folder, documents() / "200000001");
    // Represents other data in the member's folder; logout may delete the archive beside it but
    // not this file.
    ASSERT_TRUE(base::AtomicFile::write(folder / "chat.sqlite", std::string_view("x")));

    user->logout();
    // Logout resets the object and does not replace it, so pointers held elsewhere stay valid and
    // see the signed-out state.
    EXPECT_EQ(KCMainUser::sharedInstance(), user);
    EXPECT_FALSE(user->userId());
    EXPECT_EQ(user->sessionKey(), "");
    EXPECT_FALSE(user->userSecretKey());
    EXPECT_FALSE(user->ticket());
    EXPECT_FALSE(user->web_ticket());
    EXPECT_FALSE(user->loginAccount());
    EXPECT_FALSE(user->userName());
    EXPECT_FALSE(user->headurl());
    EXPECT_FALSE(user->sessionId());
    EXPECT_FALSE(user->isUINightMode());
    EXPECT_FALSE(user->checkIsNewUser());
    // The reset value is 1, not 0.
    EXPECT_EQ(user->sample(), 1);
    EXPECT_FALSE(user->checkLoginInfo());
    EXPECT_FALSE(base::FileManager::fileExists(folder / "user"));
    EXPECT_TRUE(base::FileManager::fileExists(folder / "chat.sqlite"));
    EXPECT_TRUE(defaults().objectForKey(KCMainUser::kLastLoginUserIdKey).isNull());
    // Nothing of a signed-out member lands in the shared folder.
    EXPECT_TRUE(user->userDocumentPath().empty());

    testsupport::restart<KCMainUser>();
    EXPECT_EQ(KCMainUser::sharedInstance()->userId(), 0);
}

// The first persist puts the key there, so the second, made without an id, has something to
// remove.
TEST_F(KCMainUserTest, PersistWithoutIdOnlyRemovesTheKey) {
    auto user = signIn(200000001);
    user->persist();
    user->setUserId(std::nullopt);
    user->persist();
    EXPECT_TRUE(defaults().objectForKey(KCMainUser::kLastLoginUserIdKey).isNull());
}

// The comparison is not symmetric. With the fresh id 0, both no value and 0 match; once the
// member's own id is unset, 0 no longer does.
TEST_F(KCMainUserTest, MemberIdsCompare) {
    auto user = KCMainUser::sharedInstance();
    EXPECT_TRUE(user->isMainUserId(std::nullopt));
    EXPECT_TRUE(user->isMainUserId(0));
    user->setUserId(std::nullopt);
    EXPECT_FALSE(user->isMainUserId(0));
    user->setUserId(7);
    EXPECT_TRUE(user->isMainUserId(7));
    EXPECT_FALSE(user->isMainUserId(8));
}

TEST_F(KCMainUserTest, FoldersAndFilesOfTheMember) {
    EXPECT_EQ(KCMainUser::documentPath(), documents());
    EXPECT_EQ(KCMainUser::commonPath(), documents() / "common");
    // Asking for the path is enough to have the folder in place; persistPath(9) below does the
    // same for the folder of member 9, without anyone being signed in.
    EXPECT_TRUE(base::FileManager::isDirectory(documents() / "common"));
    EXPECT_EQ(KCMainUser::persistPath(9), documents() / "9" / "user");
    EXPECT_TRUE(base::FileManager::isDirectory(documents() / "9"));

    EXPECT_FALSE(KCMainUser::isNeedUpdateLowerV5(9));
    // The older store is recognised by a file directly in Documents with the member's id in its
    // name, not by anything in the member's folder.
    ASSERT_TRUE(base::AtomicFile::write(documents() / "kv_persistence_9_object_kKVUserKey", std::string_view("old")));
    EXPECT_TRUE(KCMainUser::isNeedUpdateLowerV5(9));
    KCMainUser::clearLowerV5Cache(9);
    EXPECT_FALSE(KCMainUser::isNeedUpdateLowerV5(9));

    // The head picture calls take no id, so a member is signed in before they are used.
    signIn(9);
    EXPECT_FALSE(KCMainUser::getNewUserDefaulHeadData());
    // 4 by 4 pixels of 4 bytes give 64 bytes, and a row is 4 * 4 = 16 bytes long.
    auto image = gfx::Image::fromPixels(base::Bytes(4 * 4 * 4, 0xFF), 4, 4, 16, gfx::PixelLayout::RgbaStraight);
    ASSERT_TRUE(image);
    KCMainUser::saveDefultUserDefaultHead(image);
    auto png = KCMainUser::getNewUserDefaulHeadData();
    ASSERT_TRUE(png);
    // A PNG starts with the byte 0x89 followed by the letters PNG, so index 1 holds 'P'.
    EXPECT_EQ((*png)[1], 'P');
    KCMainUser::clearNewUserDefaultHeadData();
    EXPECT_FALSE(KCMainUser::getNewUserDefaulHeadData());
}

TEST_F(KCMainUserTest, ResizedHeadUrlsNeedANonEmptyText) {
    // The variable may name the file before it exists, as long as the file is written before the
    // first address is built.
    setenv("KELVOR_HOSTS_FILE", (dir.path() / "hosts.json").c_str(), 1);
    ASSERT_TRUE(
        base::AtomicFile::write(dir.path() / "hosts.json", std::string_view(R"({"headResize":"head.kelvor.test"})")));
    EXPECT_EQ(KCMainUser::transFormIDTo100HeadUrl(base::Value("abc")),
              "http://head.kelvor.test/gn?op=resize&w=100&h=100&p=abc");
    EXPECT_EQ(KCMainUser::transFormIDTo50HeadUrl(base::Value("hdn/a b.jpg")),
              "http://head.kelvor.test/gn?op=resize&w=50&h=50&p=hdn/a b.jpg");
    // Empty text, a number and a null value each give no address at all, instead of one with an
    // empty p parameter.
    EXPECT_FALSE(KCMainUser::transFormIDTo100HeadUrl(base::Value("")));
    EXPECT_FALSE(KCMainUser::transFormIDTo100HeadUrl(base::Value(12)));
    EXPECT_FALSE(KCMainUser::transFormIDTo100HeadUrl(base::Value()));
}

// Setting an address also writes it to the defaults, but unsetting it clears only the object: the
// stored address stays for its readers.
TEST_F(KCMainUserTest, TheVipPageIsRememberedForTheBadgeScreens) {
    auto user = KCMainUser::sharedInstance();
    user->setVip_click_url("http://m.kelvor.test/vip");
    EXPECT_EQ(defaults().stringForKey(KCMainUser::kVipClickUrlKey), "http://m.kelvor.test/vip");
    user->setVip_click_url(std::nullopt);
    EXPECT_FALSE(user->vip_click_url());
    EXPECT_EQ(defaults().stringForKey(KCMainUser::kVipClickUrlKey), "http://m.kelvor.test/vip");
}

TEST_F(KCMainUserTest, TheStartUpTraceAppendsToDefaultDat) {
    auto user = KCMainUser::sharedInstance();
    // Without a name nothing is written, not even an empty file.
    user->statisticFreshFunction(std::nullopt, base::Date(1), true);
    EXPECT_FALSE(base::FileManager::fileExists(documents() / "default.dat"));
    ASSERT_TRUE(base::FileManager::createDirectories(documents()));
    // The flag chooses the separator: true starts a new line, false adds a space. The first entry
    // gets neither, as the file is still empty. Times carry six decimals, so 1400000000.5 becomes
    // 1400000000.500000.
    user->statisticFreshFunction("launch", base::Date(1400000000.5), true);
    user->statisticFreshFunction("login", base::Date(1400000001), true);
    // Called directly on the utility, this lands in the same file as the member's own entries.
    KLUtility::statisticFunction("feed", base::Date(1400000002), false);
    auto text = base::AtomicFile::read(documents() / "default.dat");
    ASSERT_TRUE(text);
    EXPECT_EQ(std::string(text->begin(), text->end()),
              "launchAT:1400000000.500000\nloginAT:1400000001.000000 feedAT:1400000002.000000");
}

} // namespace
