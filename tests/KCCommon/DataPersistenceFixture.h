#pragma once
// A fresh documents folder and a fresh per-user store for each test, with a member signed in. Every test
// gets member ids of its own, so the per-member keys of the shared user defaults never meet across tests.

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/DataPersistence/KCUserChatServices.h"
#include "KCCommon/KCMainUser.h"

#include "platform/base/FileLocations.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/UserDefaults.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

namespace testsupport {

class DataPersistenceFixture : public ::testing::Test {
protected:
    using Store = KCDataPersistenceAssistant;

    DataPersistenceFixture() {
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        userId = freshUserId();
        signIn(userId);
    }
    ~DataPersistenceFixture() override { KCUserChatServices::install(nullptr); }

    // Ids above 32 bits, unique in the process.
    static int64_t freshUserId() {
        static std::atomic<int64_t> next{5000000000};
        return next++;
    }
    static void signIn(int64_t id) { KCMainUser::sharedInstance()->setUserId(id); }
    static void signOut() {
        KCMainUser::sharedInstance()->logout();
        Store::clearForUserLogout();
    }
    static base::UserDefaults& defaults() { return base::UserDefaults::standardUserDefaults(); }

    std::filesystem::path documents() const { return dir.path() / "Documents"; }
    std::filesystem::path userFolder(int64_t id) const { return documents() / std::to_string(id); }
    std::filesystem::path userFolder() const { return userFolder(userId); }
    // The value archived in a file; null when it does not read.
    static base::Value archived(const std::filesystem::path& file) {
        return base::KeyedUnarchiver::unarchiveValueWithFile(file).value_or(base::Value());
    }
    static void drain() { Store::drainBackgroundWorkForTesting(); }

    TempDir dir;
    int64_t userId = 0;
};

} // namespace testsupport
