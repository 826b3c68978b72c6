/*
 * Checks how a stored chat session becomes a row of the session list: its text, its head pictures
 * and the notices sent when the row is reset. The fixture points file storage at a temporary
 * folder, sets the member's id and installs a room source whose members a test can change.
 * session() builds the input, and the items made from it are compared with the expected values or
 * watched by an observer.
 */
#include "KNClasses/Chat/Session/KSChatSessionItem.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"

#include "platform/base/FileLocations.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Answers for whichever room is asked with the same list. The fixture keeps a pointer to the
// installed object, so a test changes the answer by assigning `members`.
class Rooms : public KSChatMucRooms {
public:
    std::vector<KSChatMucMemberInfo> loadMucMemebers(std::string_view) override { return members; }
    std::vector<KSChatMucMemberInfo> members;
};

// Counts notices by key path. Reading a key that was never announced through operator[] gives 0,
// which the check on "inBlackList" uses.
class Counter : public KSKeyValueObserver {
public:
    void observeValueForKeyPath(std::string_view keyPath, KSTableObject&) override { ++counts[std::string(keyPath)]; }
    std::map<std::string, int> counts;
};

class KSChatSessionItemTest : public ::testing::Test {
protected:
    KSChatSessionItemTest() {
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        KCMainUser::sharedInstance()->setUserId(200000001);
        KSChatMucRooms::install(rooms);
    }
    // The installed rooms are global state, so they are taken out again before the next test.
    ~KSChatSessionItemTest() override { KSChatMucRooms::install(nullptr); }
    static KSChatSessionPtr session(std::string target, uint32_t telegraph, std::string content, bool fromSelf,
                                    std::string fromName = "张三") {
        auto s = std::make_shared<KSChatSession>();
        s->targetUserId = std::move(target);
        s->telegraphType = telegraph;
        s->messageContent = std::move(content);
        s->fromSelf = fromSelf;
        s->fromUserName = std::move(fromName);
        return s;
    }

    testsupport::TempDir dir;
    std::shared_ptr<Rooms> rooms = std::make_shared<Rooms>();
};

TEST_F(KSChatSessionItemTest, TheRowTextNamesTheSenderOfReceivedGroupMessagesOnly) {
    // Type 2 is the group case. "  明天见\n" is trimmed to "明天见" and, being received, gets "张三：" in
    // front; the member's own message gets no name. Text of whitespace only trims to nothing, and
    // then the name is left out too.
    const std::vector<std::pair<KSChatSessionPtr, std::string>> cases = {
        {session("88", 2, "  明天见\n", false), "张三：明天见"},
        {session("88", 2, "  明天见\n", true), "明天见"},
        {session("88", 2, " \n ", false), ""},
        {session("200000002", 1, " 好的 ", false), "好的"},
    };
    for (const auto& [s, text] : cases) {
        EXPECT_EQ(KSChatSessionItem::messageContentOfSession(*s), text) << s->messageContent;
    }
}

TEST_F(KSChatSessionItemTest, HeadPicturesOfGroupsPeopleAccountsAndTheSystemSession) {
    // Of these three members only one gives a picture: 200000001 is the signed-in member and
    // 200000003 has an empty address.
    rooms->members = {{200000001, "{img}/me.jpg"}, {200000002, "{img}/li.jpg"}, {200000003, ""}};
    EXPECT_EQ(KSChatSessionItem::initWithSession(session("88", 2, "x", false))->userHeadUrls(),
              std::vector<std::string>{"{img}/li.jpg"});
    // With nobody but the member in the room the list is empty; the member's own picture is not
    // used instead.
    rooms->members = {{200000001, "{img}/me.jpg"}};
    EXPECT_TRUE(KSChatSessionItem::initWithSession(session("88", 2, "x", false))->userHeadUrls().empty());

    EXPECT_EQ(KSChatSessionItem::initWithSession(session("99999999", 1, "x", false))->userHeadUrls(),
              std::vector<std::string>{"qunheadimage"});
    // The account is stored under a numeric id while the session names its target as a string, and
    // the lookup must match the two. It has to be saved before the item is made.
    KCDataPersistenceAssistant::savePublicAccount(base::Value(base::Array{
        base::Dictionary{{"id", base::Value(int64_t{630000010})}, {"head_url", base::Value("{img}/campus.jpg")}}}));
    EXPECT_EQ(KSChatSessionItem::initWithSession(session("630000010", 1, "x", false))->userHeadUrls(),
              std::vector<std::string>{"{img}/campus.jpg"});
}

TEST_F(KSChatSessionItemTest, EachResetAnnouncesEveryPropertyOnce) {
    auto item = KSChatSessionItem::initWithSession(session("200000002", 1, "a", false));
    auto counter = std::make_shared<Counter>();
    for (const char* key : {"userName", "userHeadUrls", "messageContent", "uploadStatus", "timeStamp",
                            "unreadMessageCount", "inBlackList"}) {
        item->addObserver(counter, key);
    }
    // Only the text and the unread count differ from the first session. The other keys are still
    // expected once, so a notice belongs to the reset and not to a changed value.
    auto changed = session("200000002", 1, "b", false);
    changed->unreadCount = 4;
    item->resetWithSession(changed);
    EXPECT_EQ(item->unreadMessageCount(), 4u);
    EXPECT_EQ(item->messageContent(), "b");
    for (const char* key :
         {"userName", "userHeadUrls", "messageContent", "uploadStatus", "timeStamp", "unreadMessageCount"}) {
        EXPECT_EQ(counter->counts[key], 1) << key;
    }
    EXPECT_EQ(counter->counts["inBlackList"], 0);
    // An observer that went is skipped.
    counter.reset();
    item->resetWithSession(changed);
}

} // namespace
