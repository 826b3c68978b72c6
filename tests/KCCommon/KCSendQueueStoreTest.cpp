// The send queue's files without the queue: one file per post under the name of its slot, loads that give
// each post once in the order the queue restores them, damaged files that read as no post, writes killed
// half-way that lose nothing, and files under a foreign name.

#include "tests/KCCommon/SendQueueTestPost.h"
#include "tests/server/ChildProcess.h"
#include "tests/support/TempDir.h"

#include "KCCommon/KCSendQueueStore.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileLocations.h"
#include "platform/base/KeyedArchiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using StoreSlot = KCSendQueueStore::Slot;
using FileNames = std::vector<std::string>;

// Exercises a store of posts on a temporary directory and checks both what it returns and which
// names stay on disk. The fixture points the shared file locations at that directory, and the
// store learns its folder through a callback. The tests write posts under the queued or the
// in-flight slot, plant, copy or rename files by hand, then load; loading also tidies the folder,
// and settling a loaded post decides what becomes of a file with a foreign name. The last test
// does the same with folders filled by a child process that was killed while writing.
class KCSendQueueStoreTest : public ::testing::Test {
protected:
    KCSendQueueStoreTest() { base::FileLocations::setShared(base::FileLocations(dir.path())); }

    fs::path folder() const { return dir.path() / "MainSendQueue"; }

    // Every path below the test's folder, sorted.
    FileNames everything() const {
        FileNames paths;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
            paths.push_back(fs::relative(entry.path(), dir.path()).string());
        }
        // Directory iteration has no defined order, so the list is sorted before it can be
        // compared as a whole.
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // The names in the folder, sorted.
    FileNames files() const {
        FileNames names;
        // With the error_code overload a folder that does not exist yet gives an empty list
        // instead of an exception.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder(), error)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The id is the same in both slots; only the extension tells them apart, SingleSend for queued
    // and currentTemp for in flight.
    static std::string fileName(const KCBasePost& post, std::string_view extension) {
        return KCSendQueueStore::postId(post) + "." + std::string(extension);
    }

    // Keeps the order of the loaded posts, so one comparison catches a wrong order, a missing post
    // and a duplicate.
    static FileNames titles(const KCSendQueueStore::Loaded& loaded) {
        FileNames result;
        for (const auto& stored : loaded.posts) {
            result.push_back(stored.post->postState()->title());
        }
        return result;
    }

    // The timestamp is what load orders posts by within a slot; tests with a single post leave it
    // at 0.
    static std::shared_ptr<SendQueueTestPost> post(const std::string& title, int64_t timestamp = 0) {
        auto made = SendQueueTestPost::unqueued(title);
        made->postState()->setTimestamp(timestamp);
        return made;
    }

    testsupport::TempDir dir;
    // Declared after dir, so the directory the callback reads exists before the store and outlives
    // it.
    KCSendQueueStore store{[this] { return folder(); }};
};

TEST_F(KCSendQueueStoreTest, APostHasOneFileUnderTheNameOfItsSlot) {
    auto status = post("甲");
    ASSERT_TRUE(store.write(*status, StoreSlot::Queued));
    EXPECT_EQ(files(), FileNames{fileName(*status, "SingleSend")});

    // Writing the same post in the other slot has to replace its old name: the whole listing is
    // compared, so a leftover SingleSend file fails here too.
    ASSERT_TRUE(store.write(*status, StoreSlot::InFlight));
    EXPECT_EQ(files(), FileNames{fileName(*status, "currentTemp")});
    KCSendQueueStore::Loaded loaded = store.load();
    ASSERT_EQ(titles(loaded), FileNames{"甲"});
    EXPECT_EQ(loaded.posts[0].slot, StoreSlot::InFlight);
    // The id must survive the archive, because file names are built from it and a restored post
    // has to find its own file again.
    EXPECT_EQ(KCSendQueueStore::postId(*loaded.posts[0].post), KCSendQueueStore::postId(*status));

    store.remove(*status);
    EXPECT_TRUE(files().empty());
}

TEST_F(KCSendQueueStoreTest, NothingIsWrittenForAMultiPhotoPostOrWithoutAFolder) {
    auto photo = post("多图之一");
    photo->postState()->setIsMultiPhotosPost(true);
    // A true result does not prove that a file exists: a post skipped on purpose also reports
    // success.
    EXPECT_TRUE(store.write(*photo, StoreSlot::Queued));
    EXPECT_FALSE(fs::exists(folder()));

    // Making a post may store the device's identifier; the store itself must add nothing.
    auto unsent = post("无人");
    const auto before = everything();
    // An empty path means there is no folder to use; write still succeeds and load returns
    // nothing.
    KCSendQueueStore nobody([] { return fs::path(); });
    EXPECT_TRUE(nobody.write(*unsent, StoreSlot::Queued));
    KCSendQueueStore::Loaded loaded = nobody.load();
    EXPECT_TRUE(loaded.posts.empty());
    EXPECT_EQ(everything(), before);
}

TEST_F(KCSendQueueStoreTest, LoadGivesThePostsInFlightFirstThenOldestFirstEachOnce) {
    auto newer = post("新", 30);
    auto older = post("旧", 10);
    auto sending = post("发送中", 20);
    auto twice = post("两个名字", 5);
    for (const auto& queued : {newer, older}) {
        ASSERT_TRUE(store.write(*queued, StoreSlot::Queued));
    }
    // The slot outranks the time: this post of time 20 comes before the queued one of time 10.
    // Within each slot the older goes first, which gives 5, 20 and then 10, 30.
    ASSERT_TRUE(store.write(*sending, StoreSlot::InFlight));
    // Killed between writing the in-flight name and removing the queued one.
    ASSERT_TRUE(store.write(*twice, StoreSlot::Queued));
    // Copied by hand, since a second write would remove the queued name and the double state could
    // not arise.
    fs::copy_file(folder() / fileName(*twice, "SingleSend"), folder() / fileName(*twice, "currentTemp"));

    KCSendQueueStore::Loaded loaded = store.load();
    EXPECT_EQ(titles(loaded), (FileNames{"两个名字", "发送中", "旧", "新"}));
    // The second name of a post is removed but not counted as dropped: five files go in, four
    // remain, and the in-flight name is the one kept.
    EXPECT_EQ(loaded.dropped, 0u);
    EXPECT_FALSE(fs::exists(folder() / fileName(*twice, "SingleSend")));
    EXPECT_EQ(files().size(), 4u);
}

TEST_F(KCSendQueueStoreTest, DamagedFilesReadAsNoPostAndGo) {
    auto kept = post("好的");
    ASSERT_TRUE(store.write(*kept, StoreSlot::Queued));
    // The bytes of a good file, so that the first half of them is a believable truncated archive.
    const base::Bytes whole = *base::AtomicFile::read(folder() / fileName(*kept, "SingleSend"));
    const base::Bytes half(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    base::Dictionary unknownClass{{"$class", base::Value("NoSuchPost")}};

    // Each entry fails in its own way: no bytes, no archive, an archive cut in half, a sound
    // archive holding an array, and one naming an unknown class. All carry a slot's extension, so
    // load has to look at them.
    const std::map<std::string, base::Bytes> damaged{
        {"empty.SingleSend", {}},
        {"text.currentTemp", base::Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e'}},
        {"truncated.SingleSend", half},
        {"value.SingleSend", base::KeyedArchiver::archivedData(base::Value(base::Array{base::Value("甲")}))},
        {"unknown.SingleSend", base::KeyedArchiver::archivedData(base::Value(std::move(unknownClass)))},
    };
    for (const auto& [name, bytes] : damaged) {
        ASSERT_TRUE(base::AtomicFile::write(folder() / name, bytes)) << name;
    }
    // What a write cut short by a kill leaves beside the post's previous file.
    ASSERT_TRUE(base::AtomicFile::write(folder() / ("." + fileName(*kept, "SingleSend") + ".tmp-Ab12Cd"), half));
    ASSERT_TRUE(base::AtomicFile::write(folder() / "notes.txt", std::string_view("not the queue's")));

    KCSendQueueStore::Loaded loaded = store.load();
    EXPECT_EQ(titles(loaded), FileNames{"好的"});
    // Six files disappear but only the five damaged ones count; the temporary leftover goes
    // silently. The text file has neither extension and is left alone.
    EXPECT_EQ(loaded.dropped, damaged.size());
    EXPECT_EQ(files(), (FileNames{fileName(*kept, "SingleSend"), "notes.txt"}));
}

TEST_F(KCSendQueueStoreTest, AFileUnderAForeignNameIsMovedWhenTakenAndGoesWhenTheQueueHasThePost) {
    auto taken = post("取回", 1);
    auto held = post("已有", 2);
    for (const auto& written : {taken, held}) {
        ASSERT_TRUE(store.write(*written, StoreSlot::Queued));
    }
    // After the rename this post exists only under the foreign name, while the other one keeps its
    // own file beside the copies.
    fs::rename(folder() / fileName(*taken, "SingleSend"), folder() / "old-taken.SingleSend");
    // Several copies, so that the folder lists some of them before the post's own file whatever its order.
    for (const char* copy : {"old-held.SingleSend", "0-held.SingleSend", "held-copy.SingleSend", "z.SingleSend"}) {
        fs::copy_file(folder() / fileName(*held, "SingleSend"), folder() / copy);
    }

    KCSendQueueStore::Loaded loaded = store.load();
    ASSERT_EQ(titles(loaded), (FileNames{"取回", "已有"}));
    for (const auto& stored : loaded.posts) {
        const bool isHeld = stored.post->postState()->title() == "已有";
        // The flag says whether the queue took the post. For the taken one the file moves to its
        // proper name; for the held one only the proper file may remain.
        store.settle(stored, !isHeld);
    }
    FileNames expected{fileName(*held, "SingleSend"), fileName(*taken, "SingleSend")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files(), expected);

    // The post's own file stays whatever the queue held.
    KCSendQueueStore::Loaded again = store.load();
    for (const auto& stored : again.posts) {
        store.settle(stored, false);
    }
    EXPECT_EQ(files(), expected);
}

// A writer process that kills itself at a drawn step of its writes (the temporary file's fsync, the rename,
// the folder's fsync): every post is still there, once, at the generation it last reported or the one it was
// writing, and a write cut before its rename left its temporary file beside the post's previous file.
TEST_F(KCSendQueueStoreTest, KillsInTheMiddleOfWritesLoseNoPost) {
    constexpr unsigned kSeed = 20140306;
    constexpr int kPosts = 4;
    // Steps 1, 2 and 3 of a write are the temporary file's fsync, the rename and the folder's
    // fsync, so the remainder of the step number by 3 tells where in a write the kill fell.
    constexpr long kStepsPerWrite = 3;
    SCOPED_TRACE(testing::Message() << "seed " << kSeed);
    std::mt19937 random(kSeed);
    for (int round = 0; round < 8; ++round) {
        // Up to 45 steps, so the kill falls somewhere within the first fifteen writes.
        const long killAt = std::uniform_int_distribution<long>(1, 15 * kStepsPerWrite)(random);
        SCOPED_TRACE(testing::Message() << "killed at step " << killAt);
        const fs::path data = dir.path() / ("round" + std::to_string(round));
        std::map<std::string, long> reported;
        {
            servertest::ChildProcess child(SENDQUEUE_CHILD,
                                           {"store", data.string(), std::to_string(kPosts), std::to_string(killAt)});
            ASSERT_TRUE(child.started());
            ASSERT_EQ(child.readLine(), "ready");
            while (auto line = child.readLine()) {
                // The prefix is six characters long, so for "wrote 2 5" the space is found at 7
                // and the entry becomes p2 with generation 5. A later line for the same post
                // overwrites the earlier one.
                const auto space = line->find(' ', 6);
                ASSERT_TRUE(line->starts_with("wrote ") && space != std::string::npos) << *line;
                reported["p" + line->substr(6, space - 6)] = std::stol(line->substr(space + 1));
            }
            ASSERT_EQ(child.wait(), -1); // ended by the kill
        }
        // This local hides the fixture's folder() for the rest of the round.
        const fs::path folder = data / KCSendQueueStore::kDirectoryName;
        // Counted before load, which sweeps the temporary files away.
        const auto cut = std::count_if(fs::directory_iterator(folder), fs::directory_iterator(),
                                       [](const fs::directory_entry& entry) {
                                           return entry.path().filename().string().find(".tmp-") != std::string::npos;
                                       });
        // Killed at step 7 or 8, the third write has not been renamed and leaves its temporary
        // file; at step 9 the rename is done and nothing is left over.
        EXPECT_EQ(cut, killAt % kStepsPerWrite == 0 ? 0 : 1);

        KCSendQueueStore after([&folder] { return folder; });
        KCSendQueueStore::Loaded loaded = after.load();
        EXPECT_EQ(loaded.dropped, 0u);
        std::map<std::string, long> found;
        for (const auto& stored : loaded.posts) {
            const std::string title = stored.post->postState()->title();
            const auto slash = title.find('/');
            // A title such as "p2/5" gives post p2 at generation 5.
            found[title.substr(0, slash)] = std::stol(title.substr(slash + 1));
        }
        ASSERT_EQ(found.size(), static_cast<size_t>(kPosts));
        // The map folds two files of one post into one key, so equal sizes show that no post was
        // loaded twice.
        EXPECT_EQ(loaded.posts.size(), found.size());
        for (const auto& [name, generation] : found) {
            // One generation more than reported is allowed, because the kill can fall after the
            // rename but before the line is printed. A post never reported counts as 0.
            const long written = reported.count(name) ? reported[name] : 0;
            EXPECT_GE(generation, written) << name;
            EXPECT_LE(generation, written + 1) << name;
        }
        EXPECT_TRUE(std::none_of(fs::directory_iterator(folder), fs::directory_iterator(),
                                 [](const fs::directory_entry& entry) {
                                     return entry.path().filename().string().find(".tmp-") != std::string::npos;
                                 }));
    }
}

} // namespace
