/*
 * Checks the device identifier that is kept in the keychain. sharedUUIDString() returns the stored
 * text if it can be read, and otherwise makes an identifier and stores it, so later calls and a
 * new keychain object over the same folder agree. The tests reach the item in two ways: through
 * KVKeyChain, which archives values, and through the keychain directly, which lets them plant raw
 * bytes. The keychain and the device profile are process-wide, so the fixture sets both up before
 * each test and resets them after it.
 */
#include "KLBaseLibs/KVKeyChain.h"

#include "platform/base/KeyedArchiver.h"
#include "platform/device/Device.h"

#include "tests/support/Settle.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

class KVKeyChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        keychain = std::make_shared<base::Keychain>(dir.path() / "Keychain");
        KVKeyChain::setKeychain(keychain);
        device::Device::setProfile({});
    }
    void TearDown() override {
        KVKeyChain::setKeychain(nullptr);
        device::Device::setProfile({});
    }

    testsupport::TempDir dir;
    std::shared_ptr<base::Keychain> keychain;
};

TEST_F(KVKeyChainTest, IdentifierIsStableUntilTheItemGoes) {
    const auto first = KVKeyChain::sharedUUIDString();
    ASSERT_TRUE(first.has_value());
    // 32 hexadecimal digits and 4 hyphens, the usual written form of a UUID, here in upper case.
    EXPECT_EQ(first->size(), 36u);
    EXPECT_EQ(first->find_first_not_of("0123456789ABCDEF-"), std::string::npos);
    EXPECT_EQ(KVKeyChain::sharedUUIDString(), first);
    // A fresh keychain object over the same folder finds it: it is stored, not cached.
    KVKeyChain::setKeychain(std::make_shared<base::Keychain>(dir.path() / "Keychain"));
    EXPECT_EQ(KVKeyChain::sharedUUIDString(), first);

    ASSERT_TRUE(KVKeyChain::deleteData(KVKeyChain::kUUIDStringKey));
    const auto second = KVKeyChain::sharedUUIDString();
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(second, first);
    EXPECT_EQ(KVKeyChain::dataForKey(KVKeyChain::kUUIDStringKey), base::Value(*second)) << "the new one is stored";
}

TEST_F(KVKeyChainTest, DamagedItemsAreReplaced) {
    const auto first = KVKeyChain::sharedUUIDString();
    // Written straight to the keychain, past the archiving in KVKeyChain, so the item exists but
    // cannot be unarchived.
    ASSERT_TRUE(keychain->setPasswordData(base::Bytes{'j', 'u', 'n', 'k'}, "KVKeyChain", KVKeyChain::kUUIDStringKey));
    // This read is also what deletes the item, so it has to come before the check that the item is
    // gone.
    EXPECT_FALSE(KVKeyChain::dataForKey(KVKeyChain::kUUIDStringKey).has_value());
    EXPECT_FALSE(keychain->passwordData("KVKeyChain", KVKeyChain::kUUIDStringKey).has_value())
        << "the damaged item is deleted";

    // Here no dataForKey() call clears the way: sharedUUIDString() meets the damaged item itself
    // and has to replace it.
    ASSERT_TRUE(keychain->setPasswordData(base::Bytes{1, 2, 3}, "KVKeyChain", KVKeyChain::kUUIDStringKey));
    const auto replaced = KVKeyChain::sharedUUIDString();
    ASSERT_TRUE(replaced.has_value());
    EXPECT_NE(replaced, first);
    EXPECT_EQ(KVKeyChain::sharedUUIDString(), replaced);

    // A sound archive of the wrong kind: it unarchives, but to a number instead of text.
    ASSERT_TRUE(KVKeyChain::saveData(base::Value(42), KVKeyChain::kUUIDStringKey));
    EXPECT_NE(KVKeyChain::sharedUUIDString(), "42") << "an item that holds no text is made again";
}

// The launch reads the identifier ahead on a worker; a caller meanwhile gets the one that is stored, never a
// second one made beside it.
TEST_F(KVKeyChainTest, AnIdentifierReadAheadIsTheStoredOneEveryCallerGets) {
    const std::string kept = "0A1B2C3D-0000-4000-8000-0000000000AA";
    struct Case {
        const char* name;
        std::optional<base::Bytes> item; // the stored item's data before the launch
        bool keepsIt;
    };
    const Case cases[] = {
        {"fresh", std::nullopt, false},
        {"kept", base::KeyedArchiver::archivedData(base::Value(kept)), true},
        {"damaged", base::Bytes{1, 2, 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)keychain->deleteItem("KVKeyChain", KVKeyChain::kUUIDStringKey);
        if (c.item) {
            ASSERT_TRUE(keychain->setPasswordData(*c.item, "KVKeyChain", KVKeyChain::kUUIDStringKey));
        }
        // The item must be in its starting state by now, as the worker may read it at once.
        KVKeyChain::readAheadSharedUUIDString();
        const auto first = KVKeyChain::sharedUUIDString(); // most likely while the worker still writes
        ASSERT_TRUE(first.has_value());
        // Waits for the worker to finish, so a late write of a different identifier would show in
        // the checks below.
        testsupport::settleThreads();
        // For "fresh" and "damaged" the identifier is newly made and must differ from the kept
        // one.
        EXPECT_EQ(first == kept, c.keepsIt);
        // A fresh keychain object over the same folder reads what every caller was given.
        EXPECT_EQ(base::Keychain(dir.path() / "Keychain").passwordData("KVKeyChain", KVKeyChain::kUUIDStringKey),
                  base::KeyedArchiver::archivedData(base::Value(*first)));
        EXPECT_EQ(KVKeyChain::sharedUUIDString(), first);
    }
}

TEST_F(KVKeyChainTest, VendorIdentifierOnLaterReleasesOnly) {
    device::DeviceProfile profile;
    profile.identifierForVendor = "0A1B2C3D-0000-4000-8000-00000000000A";
    device::Device::setProfile(profile);
    EXPECT_EQ(KVKeyChain::sharedUUIDString(), profile.identifierForVendor);

    // The vendor identifier was stored by the call above and would be returned again; only with
    // the item gone does the system version decide.
    ASSERT_TRUE(KVKeyChain::deleteData(KVKeyChain::kUUIDStringKey));
    profile.systemVersion = "5.1.1";
    device::Device::setProfile(profile);
    EXPECT_NE(KVKeyChain::sharedUUIDString(), profile.identifierForVendor) << "5.1 makes a random one";
}

} // namespace
