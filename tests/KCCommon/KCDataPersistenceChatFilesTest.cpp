// Chat voice file paths, full and relative chat paths, and the chat clean-ups.

#include "tests/KCCommon/DataPersistenceFixture.h"

#include "platform/base/AtomicFile.h"

#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The signed-in member's message store as the clean-ups see it: messages by local id with their element ids.
class RecordingChatServices : public KCUserChatServices {
public:
    // The return value of each delete call reports success. This one also empties the recorded
    // messages, so nothing can be looked up afterwards.
    bool deleteAllMessages() override {
        messages.clear();
        calls.push_back("deleteAll");
        return true;
    }
    // Leaves messages alone, because the map does not record who a message was exchanged with;
    // tests check the call itself.
    bool deleteMessagesWithTargetUserId(std::string_view targetUserId) override {
        calls.push_back("deleteTarget " + std::string(targetUserId));
        return true;
    }
    bool deleteMessageWithLocalMessageId(uint64_t localMessageId) override {
        // Erasing here makes the order visible: once this has run, the element ids of the message
        // can no longer be asked for.
        messages.erase(localMessageId);
        calls.push_back("deleteMessage " + std::to_string(localMessageId));
        return true;
    }
    // An unknown message gives an empty optional, which differs from a known message with an empty
    // list of elements.
    std::optional<std::vector<std::string>> elementIdsOfMessageWithLocalMessageId(uint64_t localMessageId) override {
        const auto found = messages.find(localMessageId);
        if (found == messages.end()) {
            return std::nullopt;
        }
        return found->second;
    }
    uint64_t totalUnreadMessageCount() override { return 0; }

    std::map<uint64_t, std::vector<std::string>> messages;
    // Calls in the order they arrived, each with its argument, so a test can also see that nothing
    // else was asked for.
    std::vector<std::string> calls;
};

class KCDataPersistenceChatFilesTest : public testsupport::DataPersistenceFixture {
protected:
    // The recorder exists by now although it is declared at the end of the class, because member
    // initialisers run before the constructor's body.
    KCDataPersistenceChatFilesTest() { KCUserChatServices::install(services); }

    std::string docs() const { return documents().string(); }
    // Creates the parent folders first, so a test may pass a path whose folder is not there yet. A
    // failed assertion ends this helper and not the calling test.
    static void touch(const fs::path& file) {
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(base::AtomicFile::write(file, std::string_view("voice")));
    }

    std::shared_ptr<RecordingChatServices> services = std::make_shared<RecordingChatServices>();
};

TEST_F(KCDataPersistenceChatFilesTest, VoiceFilesOfSentAndReceivedMessages) {
    EXPECT_EQ(Store::documentsDir(), docs());
    EXPECT_EQ(Store::chatFileDir(), docs() + "/chatfile");
    EXPECT_EQ(Store::chatUserPath("100", "200"), docs() + "/chatfile/100/200");
    // Forming the folder path creates nothing; asking for the path of an item in it does, as the
    // checks below show.
    EXPECT_FALSE(fs::exists(docs() + "/chatfile/100/200"));

    // The last argument set to true puts an "I" before the id, which keeps the two directions
    // apart: message 5 becomes I5.spx or 5.spx in the same folder.
    EXPECT_EQ(Store::chatItemPathByMsgID(5, "100", "200", true), docs() + "/chatfile/100/200/I5.spx");
    EXPECT_TRUE(fs::is_directory(docs() + "/chatfile/100/200"));
    EXPECT_EQ(Store::chatItemPathByMsgID(5, "100", "200", false), docs() + "/chatfile/100/200/5.spx");
    EXPECT_EQ(Store::chatResourcePathByElementId("e-9", "100", "201", true), docs() + "/chatfile/100/201/Ie-9.spx");
    EXPECT_TRUE(fs::is_directory(docs() + "/chatfile/100/201"));

    using Owner = Store::ChatFileOwner;
    // Without an element id the message id names the file. This one is 2^32 + 5, so a truncated id
    // would end up as I5.spx.
    EXPECT_EQ(Store::chatResourcePathForMessage(Owner{4294967301, std::nullopt, "100", "200", true}),
              docs() + "/chatfile/100/200/I4294967301.spx");
    // With an element id present, that id names the file and message id 5 is not used.
    EXPECT_EQ(Store::chatResourcePathForMessage(Owner{5, "e-1", "100", "200", false}),
              docs() + "/chatfile/100/200/e-1.spx");
    EXPECT_EQ(Store::chatThumbnailImagePathWithOriginPath("/a/b.jpg"), "/a/b.jpgthumb");
}

TEST_F(KCDataPersistenceChatFilesTest, RelativeAndFullChatPaths) {
    const std::string full = docs() + "/chatfile/100/200/5.spx";
    // The relative form drops the documents folder but keeps "/chatfile" with its leading slash,
    // so joining it to the documents folder gives the full path back.
    EXPECT_EQ(Store::relativePathForChatFilePath(full), "/chatfile/100/200/5.spx");
    EXPECT_EQ(Store::fullPathForChatFileRelativePath("/chatfile/100/200/5.spx"), full);
    // Both refusals matter: this path is under the documents folder but outside the chat folder,
    // and the next contains "chatfile" under another root.
    EXPECT_EQ(Store::relativePathForChatFilePath(docs() + "/common/bigEmotion/1.gif"), std::nullopt);
    EXPECT_EQ(Store::relativePathForChatFilePath("/elsewhere/chatfile/1.spx"), std::nullopt);
    EXPECT_EQ(Store::fullPathForChatFileRelativePath("/common/1.gif"), std::nullopt);
    // The leading slash is part of the relative form, so a path without it is refused.
    EXPECT_EQ(Store::fullPathForChatFileRelativePath("chatfile/100/5.spx"), std::nullopt);
    // A stored path that climbs out of the chat folder names no file.
    EXPECT_EQ(Store::fullPathForChatFileRelativePath("/chatfile/../100/user"), std::nullopt);
}

TEST_F(KCDataPersistenceChatFilesTest, BigEmoticonsLiveInTheCommonFolder) {
    EXPECT_EQ(Store::bigEmotionPath(), docs() + "/common/bigEmotion");
    // Asking for the path has created the folder, so a caller can write into it at once.
    EXPECT_TRUE(fs::is_directory(docs() + "/common/bigEmotion"));
}

TEST_F(KCDataPersistenceChatFilesTest, CleaningAConversationDeletesItsMessagesAndOptionallyItsFiles) {
    // The clean-up calls name just the other user, so the files must lie in the signed-in member's
    // own chat folder to be found.
    const std::string me = std::to_string(userId);
    touch(Store::chatItemPathByMsgID(1, me, "200", true));
    touch(Store::chatItemPathByMsgID(2, me, "201", true));

    Store::cleanChatMsgOfTargetUser("200", false);
    EXPECT_EQ(services->calls, std::vector<std::string>{"deleteTarget 200"});
    // With false as second argument the messages go but the voice files stay.
    EXPECT_TRUE(fs::exists(Store::chatUserPath(me, "200")));

    Store::cleanChatMsgOfTargetUser("200", true);
    EXPECT_FALSE(fs::exists(Store::chatUserPath(me, "200")));
    EXPECT_TRUE(fs::exists(Store::chatUserPath(me, "201")));

    // An id that is no folder name deletes nothing.
    Store::cleanChatFileOfTargetUser("..");
    Store::cleanChatFileOfTargetUser("");
    // Joined to the member's folder, ".." would mean the chat folder of all members and an empty
    // id the member's whole folder. Either would have taken this conversation along.
    EXPECT_TRUE(fs::exists(Store::chatUserPath(me, "201")));
}

TEST_F(KCDataPersistenceChatFilesTest, DeletingAMessageDeletesTheVoiceOfEachElement) {
    // The clean-up learns which files to delete from these element ids. They must be read before
    // the message is deleted, since deleting it erases them here.
    services->messages[42] = {"e-1", "e-2"};
    const auto first = Store::chatResourcePathByElementId("e-1", "100", "200", true);
    const auto second = Store::chatResourcePathByElementId("e-2", "100", "200", true);
    // Same element but without the "I" prefix, so it is a different file that the first deletion
    // must spare.
    const auto received = Store::chatResourcePathByElementId("e-1", "100", "200", false);
    touch(first);
    touch(received);

    Store::deleteChatMsg(42, "100", "200", true);
    EXPECT_FALSE(fs::exists(first));
    // This file was never created; its absence must not stop the deletion or the files of other
    // elements.
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(fs::exists(received));
    EXPECT_EQ(services->calls, std::vector<std::string>{"deleteMessage 42"});

    Store::deleteChatMsgElement("e-1", "100", "200", false);
    // Deleting a single element needs the path parts alone and removes the file of the direction
    // given.
    EXPECT_FALSE(fs::exists(received));
}

TEST_F(KCDataPersistenceChatFilesTest, ClearingAllChatsKeepsTheDatabaseFolderAndReportsProgress) {
    const fs::path folder = fs::path(Store::chatFileDir()) / "100";
    touch(folder / "200" / "1.spx");
    touch(folder / "201" / "I2.spx");
    touch(folder / "loose.spx");
    touch(folder / "DB" / "chat.db");
    touch(fs::path(Store::chatFileDir()) / "101" / "300" / "3.spx");

    std::vector<float> progress;
    Store::cleanChatMsgOfUser("100", [&progress](float fraction) { progress.push_back(fraction); });
    // Member 100's folder has four entries: 200, 201, loose.spx and DB. The fractions are
    // quarters, one report for each of the three that are deleted, and 1 is not reported. Quarters
    // are exact as floats, so comparing them with == is sound.
    EXPECT_EQ(progress, (std::vector<float>{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(services->calls, std::vector<std::string>{"deleteAll"});
    EXPECT_TRUE(fs::exists(folder / "DB" / "chat.db"));
    EXPECT_FALSE(fs::exists(folder / "200"));
    EXPECT_FALSE(fs::exists(folder / "loose.spx"));
    // Another member's files stay, although the message store was told to delete all of the
    // signed-in member's messages.
    EXPECT_TRUE(fs::exists(fs::path(Store::chatFileDir()) / "101" / "300" / "3.spx"));

    // Nothing to list: no progress; an empty id is no member's folder.
    progress.clear();
    Store::cleanChatMsgOfUser("102", [&progress](float fraction) { progress.push_back(fraction); });
    Store::cleanChatMsgOfUser("", [&progress](float fraction) { progress.push_back(fraction); });
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(fs::exists(fs::path(Store::chatFileDir()) / "101" / "300" / "3.spx"));
}

TEST_F(KCDataPersistenceChatFilesTest, WithoutChatServicesNoMessageIsDeleted) {
    // Takes the recorder out again, leaving the store with no message service to call.
    KCUserChatServices::install(nullptr);
    const auto path = Store::chatItemPathByMsgID(1, std::to_string(userId), "200", true);
    touch(path);
    Store::cleanChatMsgOfTargetUser("200", true);
    // The files are removed even so: the file half of the clean-up does not depend on the message
    // half.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(services->calls.empty());
}

} // namespace
