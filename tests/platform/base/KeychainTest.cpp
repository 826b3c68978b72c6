#include "platform/base/Keychain.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileLocations.h"
#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using base::Bytes;
using base::Keychain;

namespace {

mode_t keychainModeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

} // namespace

TEST(Keychain, ItemSurvivesAReloadInAPrivateFile) {
    testsupport::TempDir dir;
    const auto folder = dir / "Keychain";
    // The device identifier is kept as the archive of its text.
    const Bytes uuid = base::KeyedArchiver::archivedData(base::Value("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    ASSERT_TRUE(Keychain(folder).setPasswordData(uuid, "", "com.kelvor-inc.UUIDString"));

    Keychain reloaded(folder);
    auto stored = reloaded.passwordData("", "com.kelvor-inc.UUIDString");
    ASSERT_TRUE(stored);
    EXPECT_EQ(base::KeyedUnarchiver::unarchiveValueWithData(*stored)->asString(),
              "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_EQ(keychainModeOf(reloaded.file()), 0600u);
    EXPECT_EQ(keychainModeOf(folder), 0700u);
}

TEST(Keychain, ItemsAreKeptApartByServiceAndAccount) {
    testsupport::TempDir dir;
    Keychain keychain(dir.path());
    ASSERT_TRUE(keychain.setPasswordData({1}, "s1", "a"));
    ASSERT_TRUE(keychain.setPasswordData({2}, "s2", "a"));
    ASSERT_TRUE(keychain.setPasswordData({3}, "s1", "b"));
    ASSERT_TRUE(keychain.setPasswordData({4}, "s1", "a")); // replaces
    EXPECT_EQ(keychain.passwordData("s1", "a"), Bytes{4});
    EXPECT_EQ(keychain.passwordData("s2", "a"), Bytes{2});
    EXPECT_EQ(keychain.passwordData("s1", "b"), Bytes{3});
    EXPECT_EQ(keychain.passwordData("s2", "b"), std::nullopt);

    ASSERT_TRUE(keychain.deleteItem("s1", "a"));
    ASSERT_TRUE(keychain.deleteItem("s1", "a")); // already gone
    EXPECT_EQ(keychain.passwordData("s1", "a"), std::nullopt);
    EXPECT_EQ(Keychain(dir.path()).passwordData("s1", "b"), Bytes{3});
}

TEST(Keychain, DamagedStoreReadsAsNoItemAndIsReplacedOnWrite) {
    testsupport::TempDir dir;
    Keychain keychain(dir.path());
    ASSERT_TRUE(keychain.setPasswordData({1, 2, 3}, "", "key"));
    auto bytes = *base::AtomicFile::read(keychain.file());
    bytes.resize(bytes.size() - 1);
    ASSERT_TRUE(base::AtomicFile::write(keychain.file(), bytes));

    EXPECT_EQ(keychain.passwordData("", "key"), std::nullopt);
    ASSERT_TRUE(keychain.setPasswordData({9}, "", "other"));
    EXPECT_EQ(keychain.passwordData("", "other"), Bytes{9});
    EXPECT_EQ(keychainModeOf(keychain.file()), 0600u);
}

TEST(Keychain, UnwritableFolderReportsAnError) {
    testsupport::TempDir dir;
    ASSERT_TRUE(base::AtomicFile::write(dir / "file", "x"));
    Keychain keychain(dir / "file" / "Keychain");
    EXPECT_FALSE(keychain.setPasswordData({1}, "", "key"));
    EXPECT_EQ(keychain.passwordData("", "key"), std::nullopt);
}

// The process's keychain writes into the locations of the moment, never into a folder left behind.
TEST(Keychain, SharedOneFollowsTheSharedLocations) {
    const base::FileLocations previous = base::FileLocations::shared();
    testsupport::TempDir first;
    testsupport::TempDir second;
    base::FileLocations::setShared(base::FileLocations(first.path()));
    ASSERT_TRUE(base::Keychain::shared().setPasswordData({1}, "service", "account"));

    std::filesystem::remove_all(first.path());
    base::FileLocations::setShared(base::FileLocations(second.path()));
    EXPECT_FALSE(base::Keychain::shared().passwordData("service", "account"));
    ASSERT_TRUE(base::Keychain::shared().setPasswordData({2}, "service", "account"));
    EXPECT_EQ(base::Keychain(second.path() / "Keychain").passwordData("service", "account"), base::Bytes{2});
    EXPECT_FALSE(std::filesystem::exists(first.path()));
    base::FileLocations::setShared(previous);
}
