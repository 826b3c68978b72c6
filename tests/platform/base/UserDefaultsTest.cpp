/*
 * Checks how UserDefaults answers from memory and carries changes to its file. A change reaches
 * the disk through synchronize(), after a delay on the run loop, when the object is destroyed, or
 * when the application goes to the background or terminates. The tests see what is stored by
 * opening another UserDefaults on the same file. The standard object is shared by the whole
 * process and follows base::FileLocations, so its fixture swaps that shared state and puts it back
 * afterwards.
 */
#include "platform/base/UserDefaults.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileLocations.h"
#include "platform/base/Lifecycle.h"

#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

using base::Array;
using base::Bytes;
using base::Dictionary;
using base::UserDefaults;
using base::Value;

namespace {

// Changes are written behind on the main run loop, whose clock the fixture drives.
class UserDefaultsTest : public testsupport::RunLoopFixture {
protected:
    // What a process started now would read: the file alone.
    Value onDisk(std::string_view key) const { return UserDefaults(file).objectForKey(key); }

    // Has to stay before file, whose initializer reads it: members are initialized in the order of
    // their declaration.
    testsupport::TempDir dir;
    std::filesystem::path file = dir / "Preferences" / UserDefaults::kFileName;
};

// The application's defaults, bound to a folder of the test's own.
class StandardUserDefaultsTest : public testsupport::RunLoopFixture {
protected:
    // The locations are switched first, so that the reset object is bound to the test's folder.
    // The reset also drops values an earlier test may have left in the process-wide object.
    StandardUserDefaultsTest() {
        base::FileLocations::setShared(base::FileLocations(first.path()));
        UserDefaults::resetStandardUserDefaults();
    }
    // This body runs before the members are destroyed, so the standard object moves back to the
    // previous locations while both test folders still exist.
    ~StandardUserDefaultsTest() override {
        base::FileLocations::setShared(previous);
        UserDefaults::resetStandardUserDefaults();
    }
    static std::filesystem::path fileIn(const testsupport::TempDir& folder) {
        return base::FileLocations(folder.path()).preferences() / UserDefaults::kFileName;
    }

    // Taken before the constructor body replaces the shared locations, since member initializers
    // run first. The destructor needs this copy to restore them.
    base::FileLocations previous = base::FileLocations::sharedInstance();
    testsupport::TempDir first;
    testsupport::TempDir second;
};

} // namespace

TEST_F(UserDefaultsTest, ValuesSurviveAReload) {
    {
        UserDefaults defaults(file);
        defaults.setObject("小明", "name");
        // A double cannot hold INT64_MAX exactly, so this id would come back changed if integers
        // were stored as doubles.
        defaults.setInteger(INT64_MAX, "kLastLoginUserId");
        defaults.setDouble(1.5, "lastRefresh");
        defaults.setBool(true, "isUINightMode");
        defaults.setObject(Array{1, "two"}, "list");
        defaults.setObject(Dictionary{{"k", Bytes{0, 255}}}, "nested");
        defaults.setObject(Bytes{1, 2, 3}, "blob");
        ASSERT_TRUE(defaults.synchronize());
    }
    UserDefaults reloaded(file);
    EXPECT_EQ(reloaded.stringForKey("name"), "小明");
    EXPECT_EQ(reloaded.integerForKey("kLastLoginUserId"), INT64_MAX);
    EXPECT_EQ(reloaded.doubleForKey("lastRefresh"), 1.5);
    EXPECT_TRUE(reloaded.boolForKey("isUINightMode"));
    EXPECT_EQ(reloaded.arrayForKey("list"), (Array{1, "two"}));
    EXPECT_EQ(reloaded.dictionaryForKey("nested"), (Dictionary{{"k", Bytes{0, 255}}}));
    EXPECT_EQ(reloaded.dataForKey("blob"), (Bytes{1, 2, 3}));
}

// Nothing calls synchronize() here: the temporary is destroyed at the end of its statement, and
// that has to write the pending change before the next object reads the file.
TEST_F(UserDefaultsTest, PendingChangesAreSavedWhenTheObjectGoesAway) {
    { UserDefaults(file).setObject("kept", "key"); }
    EXPECT_EQ(UserDefaults(file).stringForKey("key"), "kept");
}

TEST_F(UserDefaultsTest, RemovingAndSettingNull) {
    UserDefaults defaults(file);
    defaults.setObject("a", "one");
    defaults.setObject("b", "two");
    defaults.removeObjectForKey("one");
    // A null value reads back just like a removed key.
    defaults.setObject(Value(), "two");
    EXPECT_TRUE(defaults.objectForKey("one").isNull());
    EXPECT_TRUE(defaults.objectForKey("two").isNull());
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_TRUE(UserDefaults(file).objectForKey("one").isNull());
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerUntilSetAndAreNotStored) {
    {
        UserDefaults defaults(file);
        defaults.registerDefaults({{"timeOrder", 1}, {"sound", true}});
        EXPECT_EQ(defaults.integerForKey("timeOrder"), 1);
        // Registered values are a fallback beneath the set ones. A set 0 hides the registered 1,
        // so presence decides and not whether the value is zero; removing it uncovers the 1 again.
        defaults.setInteger(0, "timeOrder");
        EXPECT_EQ(defaults.integerForKey("timeOrder"), 0);
        defaults.removeObjectForKey("timeOrder");
        EXPECT_EQ(defaults.integerForKey("timeOrder"), 1);
        // Gives the file something to hold, so that the missing "sound" after the reload shows
        // that registered values were left out, not that nothing was saved.
        defaults.setObject("x", "other");
    }
    UserDefaults reloaded(file);
    EXPECT_FALSE(reloaded.boolForKey("sound"));
    EXPECT_EQ(reloaded.stringForKey("other"), "x");
}

TEST_F(UserDefaultsTest, TypedGettersConvertPlainly) {
    UserDefaults defaults(file);
    defaults.setObject("12", "text");
    defaults.setObject(12, "number");
    defaults.setObject(2.9, "real");
    // Text is not parsed, so "12" gives the same 0 as a missing key; a caller cannot tell the two
    // apart with this getter. The string and array getters return nullopt on a mismatch instead.
    EXPECT_EQ(defaults.integerForKey("text"), 0);
    EXPECT_EQ(defaults.stringForKey("number"), std::nullopt);
    EXPECT_EQ(defaults.integerForKey("real"), 2);
    EXPECT_TRUE(defaults.boolForKey("number"));
    EXPECT_EQ(defaults.arrayForKey("text"), std::nullopt);
    EXPECT_EQ(defaults.integerForKey("missing"), 0);
}

TEST_F(UserDefaultsTest, DamagedFileStartsEmptyAndIsReplaced) {
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(base::AtomicFile::write(file, "not an archive"));
    // Content that cannot be decoded counts as no values at all: opening does not fail, and the
    // next save replaces the file.
    UserDefaults defaults(file);
    EXPECT_TRUE(defaults.objectForKey("anything").isNull());
    defaults.setBool(true, "flag");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_TRUE(UserDefaults(file).boolForKey("flag"));
}

TEST_F(UserDefaultsTest, AWriteCutShortByAKillIsClearedAwayAtTheNextStart) {
    {
        UserDefaults defaults(file);
        defaults.setObject("kept", "key");
        ASSERT_TRUE(defaults.synchronize());
    }
    // The name has the form of a temporary belonging to this file: a dot, the file name, ".tmp-"
    // and a suffix. Opening the defaults deletes it and leaves the real file as it was.
    const auto leftover = file.parent_path() / ("." + std::string(UserDefaults::kFileName) + ".tmp-a1B2c3");
    ASSERT_TRUE(base::AtomicFile::write(leftover, "cut"));
    EXPECT_EQ(UserDefaults(file).stringForKey("key"), "kept");
    EXPECT_FALSE(std::filesystem::exists(leftover));
}

TEST_F(UserDefaultsTest, UnwritableLocationReportsAnError) {
    // A plain file stands where the parent folder would have to be, so the folder cannot be made
    // and the save fails.
    ASSERT_TRUE(base::AtomicFile::write(dir / "blocker", "a file where a folder should be"));
    UserDefaults defaults(dir / "blocker" / "defaults");
    defaults.setBool(true, "flag");
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_TRUE(defaults.boolForKey("flag")); // still answered from memory
}

TEST_F(UserDefaultsTest, ConcurrentWritersLoseNothing) {
    UserDefaults defaults(file);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&defaults, t] {
            for (int i = 0; i < 50; ++i) {
                defaults.setInteger(i, "t" + std::to_string(t) + "_" + std::to_string(i));
                // Saves at 0, 10, 20, 30 and 40 fall among the changes of the other threads, so
                // writing and changing overlap.
                if (i % 10 == 0) {
                    EXPECT_TRUE(defaults.synchronize());
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // The threads last saved at 40, so the values 41 to 49 may still be in memory alone. The check
    // of "_49" below depends on this save.
    ASSERT_TRUE(defaults.synchronize());
    UserDefaults reloaded(file);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(reloaded.integerForKey("t" + std::to_string(t) + "_49"), 49);
}

TEST_F(UserDefaultsTest, ChangesAreWrittenBehindOnceForAllMadeMeanwhile) {
    UserDefaults defaults(file);
    defaults.setObject("一", "a");
    // The delay runs from the first change and is not restarted by later ones. The changes made at
    // half the delay therefore go out with the first, when the second half has passed.
    advanceBy(UserDefaults::kWriteBehindDelay / 2);
    defaults.setObject("二", "b");
    defaults.removeObjectForKey("a");
    EXPECT_FALSE(std::filesystem::exists(file));

    // While the writer still runs, so what a kill would leave: every change of the window, in one write.
    advanceBy(UserDefaults::kWriteBehindDelay / 2);
    EXPECT_TRUE(onDisk("a").isNull());
    EXPECT_EQ(onDisk("b"), Value("二"));
    // Every write replaces the file, so an unchanged inode means no write.
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    advanceBy(10 * UserDefaults::kWriteBehindDelay);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);

    // A later change gets a write of its own.
    defaults.setInteger(3, "c");
    advanceBy(UserDefaults::kWriteBehindDelay);
    EXPECT_EQ(onDisk("c"), Value(3));
}

TEST_F(UserDefaultsTest, BackgroundAndTerminationWriteAtOnce) {
    UserDefaults defaults(file);
    // Made active first, so that going to the background is a change of state.
    base::Lifecycle::sharedInstance().becomeActive();
    defaults.setBool(true, "isUINightMode");
    // The clock does not move and the object stays alive, so neither the delayed write nor the
    // destructor can have put the value on disk: the state change did.
    base::Lifecycle::sharedInstance().transitionTo(base::ApplicationState::Background);
    EXPECT_EQ(onDisk("isUINightMode"), Value(true));

    defaults.setObject("最后", "last");
    base::Lifecycle::sharedInstance().terminate();
    EXPECT_EQ(onDisk("last"), Value("最后"));
}

TEST_F(StandardUserDefaultsTest, FollowTheSharedLocationsAndResetWithoutWriting) {
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults.file(), fileIn(first));
    defaults.setObject("第一个", "key");
    defaults.registerDefaults({{"registered", 1}});

    // Another folder: the values of the first stay behind, unwritten, and so does the pending write.
    base::FileLocations::setShared(base::FileLocations(second.path()));
    // The same object is bound to the new folder, so a reference kept from before stays usable.
    // Its set and its registered values are both gone.
    EXPECT_EQ(&UserDefaults::standardUserDefaults(), &defaults);
    EXPECT_EQ(defaults.file(), fileIn(second));
    EXPECT_TRUE(defaults.objectForKey("key").isNull());
    EXPECT_TRUE(defaults.objectForKey("registered").isNull());
    // Lets the time of the write scheduled for the first folder pass, to show that the switch
    // cancelled it.
    advanceBy(UserDefaults::kWriteBehindDelay);
    EXPECT_FALSE(std::filesystem::exists(fileIn(first)));

    defaults.setObject("第二个", "key");
    ASSERT_TRUE(defaults.synchronize());
    defaults.setObject("没写的", "key");
    // Drops the unsaved value and goes back to the file, so the last synchronized value answers
    // again.
    UserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(defaults.objectForKey("key"), Value("第二个"));
    // With the folder gone, a write still pending after the reset would create it again.
    std::filesystem::remove_all(second.path());
    advanceBy(UserDefaults::kWriteBehindDelay);
    EXPECT_FALSE(std::filesystem::exists(second.path()));
}
