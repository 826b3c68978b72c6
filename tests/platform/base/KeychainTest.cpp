#include "platform/base/Keychain.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileLocations.h"
#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/SecretService.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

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

// A store read stays read until it changes: each keychain's own file, and a file another writer put in its
// place (of the same size) is read again.
TEST(Keychain, AStoreReplacedBehindItsBackIsReadAgain) {
    testsupport::TempDir dir;
    Keychain mine(dir / "mine");
    Keychain other(dir / "other");
    ASSERT_TRUE(mine.setPasswordData({1}, "", "key"));
    ASSERT_TRUE(other.setPasswordData({2}, "", "key"));
    EXPECT_EQ(mine.passwordData("", "key"), Bytes{1});
    EXPECT_EQ(other.passwordData("", "key"), Bytes{2});
    EXPECT_EQ(mine.passwordData("", "key"), Bytes{1});

    ASSERT_TRUE(base::AtomicFile::write(mine.file(), *base::AtomicFile::read(other.file())));
    EXPECT_EQ(mine.passwordData("", "key"), Bytes{2});
    ASSERT_TRUE(std::filesystem::remove(mine.file()));
    EXPECT_EQ(mine.passwordData("", "key"), std::nullopt);
}

TEST(Keychain, UnwritableFolderReportsAnError) {
    testsupport::TempDir dir;
    ASSERT_TRUE(base::AtomicFile::write(dir / "file", "x"));
    Keychain keychain(dir / "file" / "Keychain");
    EXPECT_FALSE(keychain.setPasswordData({1}, "", "key"));
    EXPECT_EQ(keychain.passwordData("", "key"), std::nullopt);
}

// Set once the suite below has connected to its bus: the bus library keeps that connection for the process.
static bool serviceBusUsed = false;

// A session bus nobody answers on (as a window host names one): the private file keeps the items.
TEST(Keychain, ABusWithoutAServiceLeavesItemsInThePrivateFile) {
    if (serviceBusUsed) {
        GTEST_SKIP() << "this process is already connected to the suite's own session bus";
    }
    testsupport::TempDir dir;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:abstract=kelvor-test-nobody-listens", 1);
    Keychain keychain(dir.path());
    const bool stored = static_cast<bool>(keychain.setPasswordData({5, 6}, "KCMainUser", "200000001"));
    const auto read = keychain.passwordData("KCMainUser", "200000001");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(stored);
    EXPECT_EQ(read, (Bytes{5, 6}));
    EXPECT_EQ(keychainModeOf(keychain.file()), 0600u);
}

// The address a window host names where it found no bus is never asked: nothing is loaded to learn nobody is there.
TEST(Keychain, TheHostsNoBusAddressIsNotAsked) {
    testsupport::TempDir dir;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", std::string(base::SecretService::kNoBusAddress).c_str(), 1);
    const uint64_t asked = base::SecretService::lookups();
    const bool running = base::SecretService::running();
    const std::string bus = base::SecretService::bus();
    Keychain keychain(dir.path());
    const bool stored = static_cast<bool>(keychain.setPasswordData({7}, "KVKeyChain", "uuid"));
    const auto read = keychain.passwordData("KVKeyChain", "uuid");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_FALSE(running);
    EXPECT_EQ(bus, "");
    ASSERT_TRUE(stored);
    EXPECT_EQ(read, Bytes{7});
    EXPECT_EQ(base::SecretService::lookups(), asked);
}

// The process's keychain writes into the locations of the moment, never into a folder left behind.
TEST(Keychain, SharedOneFollowsTheSharedLocations) {
    const base::FileLocations previous = base::FileLocations::sharedInstance();
    testsupport::TempDir first;
    testsupport::TempDir second;
    base::FileLocations::setShared(base::FileLocations(first.path()));
    ASSERT_TRUE(base::Keychain::sharedInstance().setPasswordData({1}, "service", "account"));

    std::filesystem::remove_all(first.path());
    base::FileLocations::setShared(base::FileLocations(second.path()));
    EXPECT_FALSE(base::Keychain::sharedInstance().passwordData("service", "account"));
    ASSERT_TRUE(base::Keychain::sharedInstance().setPasswordData({2}, "service", "account"));
    EXPECT_EQ(base::Keychain(second.path() / "Keychain").passwordData("service", "account"), base::Bytes{2});
    EXPECT_FALSE(std::filesystem::exists(first.path()));
    base::FileLocations::setShared(previous);
}

namespace {

// A session bus of the suite's own with a Secret Service on it (an unlocked keyring in a folder of its own).
// One for the whole suite: the bus library keeps its first connection for the rest of the process.
class SecretServiceKeychain : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A repeated run keeps the first bus: the process stays connected to it.
        if (home) {
            return;
        }
        home = std::make_unique<testsupport::TempDir>();
        for (const char* folder : {"data", "data/keyrings", "run", "home"}) {
            std::filesystem::create_directories(*home / folder);
            std::filesystem::permissions(*home / folder, std::filesystem::perms::owner_all);
        }
        // The service's folders, for the one started below and for one the bus starts itself when asked first.
        const std::string folders = "XDG_DATA_HOME='" + (*home / "data").string() + "' XDG_RUNTIME_DIR='" +
                                    (*home / "run").string() + "' HOME='" + (*home / "home").string() + "' ";
        FILE* bus = ::popen(
            ("env " + folders + "dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null").c_str(),
            "r");
        char line[512] = {};
        if (bus && std::fgets(line, sizeof line, bus)) {
            address = std::string(line, std::strcspn(line, "\n"));
        }
        if (bus && std::fgets(line, sizeof line, bus)) {
            busPid = std::atoi(line);
        }
        if (bus) {
            ::pclose(bus);
        }
        if (address.empty() || busPid <= 0) {
            return;
        }
        // The default collection is there before the service starts, an unlocked keyring kept in the clear: one
        // the service makes when it is unlocked at its start is at times not shown on the bus on a busy machine.
        if (!base::AtomicFile::write(*home / "data/keyrings/login.keyring",
                                     "[keyring]\ndisplay-name=login\nctime=0\nmtime=0\nlock-on-idle=false\n"
                                     "lock-after=false\n") ||
            !base::AtomicFile::write(*home / "data/keyrings/default", "login")) {
            return;
        }
        // --daemonize answers once the service is on the bus; it ends with the bus.
        const std::string start = "env DBUS_SESSION_BUS_ADDRESS='" + address + "' " + folders +
                                  "gnome-keyring-daemon --daemonize --components=secrets </dev/null >/dev/null 2>&1";
        serviceStarted = std::system(start.c_str()) == 0;
    }
    static void TearDownTestSuite() {
        // The test program ends without running static destructors, so the last repetition ends the bus.
        if (++runs < GTEST_FLAG_GET(repeat)) {
            return;
        }
        if (busPid > 0) {
            ::kill(busPid, SIGTERM);
        }
        home.reset();
    }
    void SetUp() override {
        if (!serviceStarted) {
            GTEST_SKIP() << "no dbus-daemon or gnome-keyring-daemon to run a Secret Service";
        }
    }
    void TearDown() override { ::unsetenv("DBUS_SESSION_BUS_ADDRESS"); }

    static void useBus() {
        serviceBusUsed = true;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    // Whether the file holds the bytes anywhere.
    static bool fileHolds(const Keychain& keychain, const Bytes& secret) {
        const auto bytes = base::AtomicFile::read(keychain.file());
        return bytes && std::search(bytes->begin(), bytes->end(), secret.begin(), secret.end()) != bytes->end();
    }

    static inline std::unique_ptr<testsupport::TempDir> home;
    static inline std::string address;
    static inline pid_t busPid = 0;
    static inline bool serviceStarted = false;
    static inline int runs = 0;
};

const Bytes kSecret{'s', 'e', 'c', 'r', 'e', 't', '-', 0x00, 0xff, 0x7f};

TEST_F(SecretServiceKeychain, ItemsAreKeptByTheServiceAndNoneInPlainText) {
    useBus();
    testsupport::TempDir dir;
    Keychain keychain(dir.path());
    ASSERT_TRUE(keychain.setPasswordData(kSecret, "KCMainUser", "200000001"));
    EXPECT_FALSE(std::filesystem::exists(keychain.file()));
    // Another folder finds it too: the item is the service's.
    testsupport::TempDir other;
    EXPECT_EQ(Keychain(other.path()).passwordData("KCMainUser", "200000001"), kSecret);
    EXPECT_EQ(keychain.passwordData("KCMainUser", "200000002"), std::nullopt);

    ASSERT_TRUE(keychain.setPasswordData({1, 2}, "KCMainUser", "200000001"));
    EXPECT_EQ(keychain.passwordData("KCMainUser", "200000001"), (Bytes{1, 2}));
    ASSERT_TRUE(keychain.deleteItem("KCMainUser", "200000001"));
    EXPECT_EQ(keychain.passwordData("KCMainUser", "200000001"), std::nullopt);
    EXPECT_TRUE(keychain.deleteItem("KCMainUser", "200000001")) << "already gone";
}

TEST_F(SecretServiceKeychain, AnItemTheFileKeptMovesIntoTheService) {
    testsupport::TempDir dir;
    Keychain keychain(dir.path());
    ASSERT_TRUE(keychain.setPasswordData(kSecret, "KVKeyChain", "moved"));
    ASSERT_TRUE(keychain.setPasswordData({7}, "KVKeyChain", "kept"));
    ASSERT_TRUE(fileHolds(keychain, kSecret)) << "without a bus the file keeps it";

    useBus();
    EXPECT_EQ(keychain.passwordData("KVKeyChain", "moved"), kSecret);
    EXPECT_FALSE(fileHolds(keychain, kSecret));
    testsupport::TempDir other;
    EXPECT_EQ(Keychain(other.path()).passwordData("KVKeyChain", "moved"), kSecret);
    // An item not read yet stays where it was until then.
    EXPECT_TRUE(fileHolds(keychain, {7}));
    ASSERT_TRUE(keychain.deleteItem("KVKeyChain", "moved"));
    ASSERT_TRUE(keychain.deleteItem("KVKeyChain", "kept"));
    EXPECT_EQ(Keychain(other.path()).passwordData("KVKeyChain", "kept"), std::nullopt);
}

// An item read from the service is asked for once: every signed call reads the device identifier. A keychain of
// the same folder (as the client's keychain in another process) that changes the item makes it be asked again.
TEST_F(SecretServiceKeychain, AnItemIsAskedForOnceUntilAKeychainOfItsFolderChangesIt) {
    useBus();
    testsupport::TempDir dir;
    Keychain mine(dir.path());
    Keychain another(dir.path());
    ASSERT_TRUE(another.setPasswordData(kSecret, "KVKeyChain", "id"));
    const auto asked = [start = base::SecretService::lookups()] { return base::SecretService::lookups() - start; };
    for (int call = 0; call < 5; ++call) {
        EXPECT_EQ(mine.passwordData("KVKeyChain", "id"), kSecret);
    }
    EXPECT_EQ(asked(), 1u);
    EXPECT_EQ(another.passwordData("KVKeyChain", "id"), kSecret) << "what it wrote";
    EXPECT_EQ(asked(), 1u);

    ASSERT_TRUE(another.setPasswordData({4, 2}, "KVKeyChain", "id"));
    EXPECT_EQ(mine.passwordData("KVKeyChain", "id"), (Bytes{4, 2}));
    EXPECT_EQ(mine.passwordData("KVKeyChain", "id"), (Bytes{4, 2}));
    EXPECT_EQ(asked(), 2u);
    ASSERT_TRUE(another.deleteItem("KVKeyChain", "id"));
    EXPECT_EQ(mine.passwordData("KVKeyChain", "id"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(mine.file())) << "the stamp holds no item";
}

} // namespace
