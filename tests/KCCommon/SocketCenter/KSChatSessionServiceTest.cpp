#include "tests/KCCommon/SocketCenter/ChatCoreFixture.h"

#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatCoreNotifications.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"

#include "core/Persistence/KSQueuedPersistenceContext.h"

#include <filesystem>
#include <future>
#include <set>
#include <thread>
#include <tuple>
#include <utility>

namespace chattest {
namespace {

class MutedNotices : public KSChatNotices {
public:
    std::optional<bool> isPushOn(std::string_view targetId, bool) override {
        return muted.contains(std::string(targetId)) ? std::optional<bool>(false) : std::nullopt;
    }
    std::set<std::string> muted;
};

class SessionServiceTest : public ChatCoreFixture {
protected:
    SessionServiceTest() {
        KSChatNotices::install(notices);
        service = makeService();
    }
    ~SessionServiceTest() override {
        service->drain();
        KSChatNotices::install(nullptr);
    }
    std::shared_ptr<KSChatSessionService> makeService() {
        auto made = std::make_shared<KSChatSessionService>(
            KSQueuedPersistenceContext::create((dir.path() / "sessions.db").string()));
        made->start();
        return made;
    }
    // A received text of the target at the time.
    KSChatMessagePtr text(std::string target, double time, std::string body = "hi",
                          std::shared_ptr<KSChatMessage> kind = std::make_shared<KSChatDialogueMessage>()) {
        KSChatSessionInfo info;
        info.targetUserId = target;
        info.targetUserName = "友" + target;
        kind->initWithSession(info, false);
        kind->setTimeStamp(time);
        kind->setMsgKey("0");
        auto element = std::make_shared<KSTextElement>();
        element->setText(std::move(body));
        kind->addContentElement(element);
        return kind;
    }
    void add(const KSChatMessagePtr& message, bool isNew = true) {
        service->updateSessionWithChatMessage(message, isNew);
        service->drain();
    }
    std::vector<std::string> order() {
        std::vector<std::string> out;
        for (const auto& s : service->sessions()) {
            out.push_back(s->targetUserId);
        }
        return out;
    }

    std::shared_ptr<MutedNotices> notices = std::make_shared<MutedNotices>();
    std::shared_ptr<KSChatSessionService> service;
};

TEST_F(SessionServiceTest, SessionsKeepNewestFirstAndReportEachChange) {
    std::vector<std::string> events;
    service->newSessionBlock = [&](const KSChatSessionPtr& s, size_t i) {
        events.push_back("new " + s->targetUserId + "@" + std::to_string(i));
    };
    service->moveSessionBlock = [&](size_t from, size_t to) {
        events.push_back("move " + std::to_string(from) + ">" + std::to_string(to));
    };
    service->sessionDeletedBlock = [&](size_t i) { events.push_back("delete " + std::to_string(i)); };
    add(text("1", 100));
    add(text("2", 200));
    add(text("3", 200)); // an equal time goes after the others
    EXPECT_EQ(order(), (std::vector<std::string>{"2", "3", "1"}));
    add(text("1", 300));
    EXPECT_EQ(order(), (std::vector<std::string>{"1", "2", "3"}));
    service->deleteSessionWithTargetUserId("2");
    EXPECT_EQ(order(), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(events, (std::vector<std::string>{"new 1@0", "new 2@0", "new 3@1", "move 2>0", "delete 1"}));

    // The stored list comes back in the same order.
    service->drain();
    service = makeService();
    EXPECT_EQ(order(), (std::vector<std::string>{"1", "3"}));
}

TEST_F(SessionServiceTest, UnreadCountsAndTheirTotalCountOnlyConversationsWithPushOn) {
    notices->muted.insert("2");
    add(text("1", 100));
    add(text("1", 101));
    add(text("2", 102));
    add(text("1", 103), false); // pulled history: not new
    EXPECT_EQ(service->getSessionByTargetUserId("1")->unreadCount, 2);
    EXPECT_EQ(service->getSessionByTargetUserId("2")->unreadCount, 1);
    EXPECT_EQ(service->totalUnreadMessageCount(), 2u);

    // The open conversation counts nothing new, and opening one clears its count.
    service->setCurrentChatTargetId(std::string("1"));
    service->drain();
    add(text("1", 104));
    EXPECT_EQ(service->getSessionByTargetUserId("1")->unreadCount, 0);
    EXPECT_EQ(service->totalUnreadMessageCount(), 0u);
}

TEST_F(SessionServiceTest, KindsDecideWhatASessionTakes) {
    add(text("1", 100, "正文"));
    add(text("1", 150, "提示", std::make_shared<KSChatInfoMessage>()));
    auto session = service->getSessionByTargetUserId("1");
    EXPECT_EQ(session->messageContent, "正文");
    EXPECT_DOUBLE_EQ(session->timeStamp, 150);
    EXPECT_EQ(session->unreadCount, 1);
    add(text("1", 200, "看过了", std::make_shared<KSChatReadSecretMessage>()));
    EXPECT_DOUBLE_EQ(service->getSessionByTargetUserId("1")->timeStamp, 150);
    add(text("9", 300, "?", std::make_shared<KSChatReadSecretMessage>()));
    EXPECT_FALSE(service->getSessionByTargetUserId("9"));
}

// The list screen reads the sessions it was handed on the main thread while the service's queue and the sync
// change the conversation: a session once handed out never changes under its reader, and the next look-up
// gives the change.
TEST_F(SessionServiceTest, ASessionHandedOutStaysAsItWasWhileItsConversationChanges) {
    const std::pair<const char*, std::function<void(KSChatSessionService&)>> changes[] = {
        {"message", [this](KSChatSessionService&) { add(text("1", 200, "后来的话")); }},
        {"unread cleared", [](KSChatSessionService& s) { s.setCurrentChatTargetId(std::string("1")); }},
        {"key", [](KSChatSessionService& s) { s.updateMaxMsgKey(77, "1"); }},
        {"counter",
         [](KSChatSessionService& s) {
             KNSnObject counter;
             counter.targetId = "1";
             s.updateSessionWithSNObject(counter);
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        service = makeService();
        service->deleteAllSessions();
        add(text("1", 100, "先前的话"));
        const KSChatSessionPtr held = service->getSessionByTargetUserId("1");
        const KSChatSession before = *held;
        std::vector<KSChatSessionPtr> reported;
        service->sessionUpdatedBlock = [&reported](const KSChatSessionPtr& s, size_t) { reported.push_back(s); };

        change(*service);
        service->drain();
        service->sessionUpdatedBlock = nullptr;

        EXPECT_EQ(held->messageContent, "先前的话");
        EXPECT_EQ(held->unreadCount, before.unreadCount);
        EXPECT_EQ(held->maxMsgKey, before.maxMsgKey);
        EXPECT_EQ(held->unreadCountStatus, before.unreadCountStatus);
        EXPECT_DOUBLE_EQ(held->timeStamp, before.timeStamp);
        const auto now = service->getSessionByTargetUserId("1");
        ASSERT_TRUE(now);
        EXPECT_NE(now, held);
        EXPECT_NE(std::tie(now->messageContent, now->unreadCount, now->maxMsgKey, now->unreadCountStatus),
                  std::tie(before.messageContent, before.unreadCount, before.maxMsgKey, before.unreadCountStatus));
        for (const auto& s : reported) {
            EXPECT_NE(s, held) << "a block was handed the object that readers hold";
        }
    }
}

TEST_F(SessionServiceTest, QuickUpdatesEndInTheLastState) {
    for (int i = 0; i < 50; ++i) {
        service->updateSessionWithChatMessage(text("1", 100 + i, "第" + std::to_string(i)), true);
    }
    service->drain();
    const auto session = service->getSessionByTargetUserId("1");
    EXPECT_EQ(session->messageContent, "第49");
    EXPECT_EQ(session->unreadCount, 50);
    service->drain();
    service = makeService();
    EXPECT_EQ(service->getSessionByTargetUserId("1")->messageContent, "第49");
}

// Rows that wait for the disk are written once, in their last state: a burst of messages costs one sync, not
// one a message, and nothing of it is lost.
TEST_F(SessionServiceTest, ABurstWaitingForTheDiskWritesEachRowOnceInItsLastState) {
    add(text("1", 90, "先"));
    add(text("2", 90, "先"));
    const auto wal = dir.path() / "sessions.db-wal";
    const auto walBefore = std::filesystem::file_size(wal);
    std::promise<void> release;
    service->writeQueueForTesting().async([held = release.get_future().share()] { held.wait(); });
    for (int i = 0; i < 50; ++i) {
        service->updateSessionWithChatMessage(text(i % 2 ? "1" : "2", 100 + i, "第" + std::to_string(i)), true);
    }
    service->queue().drain();
    release.set_value();
    service->drain();
    // One transaction of two rows: a few pages, where one write a message took at least 50.
    const auto page = 4096 + 24;
    EXPECT_LT(std::filesystem::file_size(wal) - walBefore, 8u * page);
    service = makeService();
    EXPECT_EQ(service->getSessionByTargetUserId("1")->messageContent, "第49");
    EXPECT_EQ(service->getSessionByTargetUserId("1")->unreadCount, 26);
    EXPECT_EQ(service->getSessionByTargetUserId("2")->messageContent, "第48");
    EXPECT_EQ(service->getSessionByTargetUserId("2")->unreadCount, 26);
}

// Messages handed over while the list is busy are applied as one burst: their rows are written together once
// it ends, though the disk was free all along, and other work handed over between two of them keeps its place.
TEST_F(SessionServiceTest, MessagesHandedOverTogetherAreOneBurstAndOtherWorkKeepsItsPlace) {
    add(text("1", 90, "先"));
    add(text("2", 90, "先"));
    const auto wal = dir.path() / "sessions.db-wal";
    const auto walBefore = std::filesystem::file_size(wal);
    std::promise<void> release;
    service->queue().async([held = release.get_future().share()] { held.wait(); });
    for (int i = 0; i < 50; ++i) {
        service->updateSessionWithChatMessage(text(i % 2 ? "1" : "2", 100 + i, "第" + std::to_string(i)), true);
    }
    // The server says the first conversation is read: the messages before count no more, the one after does.
    auto read = std::make_shared<KNSnObject>();
    read->targetId = "1";
    base::NotificationCenter::defaultCenter().post(kKNChatNotificationSN, std::shared_ptr<const KNSnObject>(read));
    service->updateSessionWithChatMessage(text("1", 200, "后"), true);
    release.set_value();
    service->drain();

    const auto page = 4096 + 24;
    EXPECT_LT(std::filesystem::file_size(wal) - walBefore, 8u * page);
    EXPECT_EQ(service->getSessionByTargetUserId("1")->unreadCount, 1);
    EXPECT_EQ(service->getSessionByTargetUserId("2")->unreadCount, 26);
    service = makeService();
    EXPECT_EQ(service->getSessionByTargetUserId("1")->messageContent, "后");
    EXPECT_EQ(service->getSessionByTargetUserId("2")->messageContent, "第48");
}

// A conversation deleted while its row waits for the disk stays deleted: the waiting write, and a later change
// through an object of it still held elsewhere, bring no row back. Its row has no key yet, as when its first
// insert did not land, so a late write would insert it again.
TEST_F(SessionServiceTest, ADeletedConversationDoesNotComeBackFromAWriteThatWasWaiting) {
    const std::pair<const char*, std::function<void(KSChatSessionService&)>> ways[] = {
        {"one", [](KSChatSessionService& s) { s.deleteSessionWithTargetUserId("1"); }},
        {"all", [](KSChatSessionService& s) { s.deleteAllSessions(); }},
    };
    for (const auto& [name, deletion] : ways) {
        SCOPED_TRACE(name);
        service = makeService();
        add(text("1", 90, "先"));
        std::promise<void> release;
        service->writeQueueForTesting().async([held = release.get_future().share()] { held.wait(); });
        service->updateSessionWithChatMessage(text("1", 100, "后"), true);
        service->queue().drain();
        const KSChatSessionPtr held = service->getSessionByTargetUserId("1");
        held->setPk(0);

        // The disk is still busy when the list lets the conversation go.
        std::promise<void> gone;
        service->sessionDeletedBlock = [&gone](size_t) { gone.set_value(); };
        service->sessionsCleanedBlock = [&gone] { gone.set_value(); };
        std::thread deleting([&, &deletion = deletion] { deletion(*service); });
        gone.get_future().wait();
        release.set_value();
        deleting.join();
        service->updateSession(held, [](KSChatSession& s) { s.messageContent = "又"; });
        service->drain();

        service = makeService();
        EXPECT_FALSE(service->getSessionByTargetUserId("1"));
        service->drain();
    }
}

// The room lookups the sessions ask for, counted by kind; no room is stored.
class CountingRooms : public KSChatMucRooms {
public:
    void queryMember(std::string_view roomId) override { members.emplace_back(roomId); }
    void getRoomConfig(std::string_view roomId) override { names.emplace_back(roomId); }
    std::vector<std::string> members, names;
};

TEST_F(SessionServiceTest, ARoomLookupThatTimesOutIsSentAtMostThreeTimesAndItsAnswerNamesTheSession) {
    const auto rooms = std::make_shared<CountingRooms>();
    KSChatMucRooms::install(rooms);
    auto groupText = [&](std::string room, double time) {
        auto message = text(room, time);
        message->setTelType(2);
        return message;
    };
    add(groupText("500", 100));
    add(groupText("500", 101));
    EXPECT_EQ(rooms->members.size(), 1u) << "one lookup outstanding per room";
    EXPECT_EQ(rooms->names.size(), 1u);

    auto answer = [&](std::string_view name, base::Dictionary result) {
        base::NotificationCenter::defaultCenter().post(
            name, base::Value(base::Dictionary{{"mucNotification", base::Value(std::move(result))}}));
        service->drain();
    };
    const base::Dictionary timedOut{
        {"roomId", base::Value("500")}, {"isError", base::Value(true)}, {"errorDescription", base::Value("请求超时")}};
    for (int reply = 0; reply < 3; ++reply) {
        answer(kKNChatMucNotificationDidQueryMemberNotification, timedOut);
    }
    EXPECT_EQ(rooms->members.size(), 3u) << "the first request and two more";
    // Another error code is not asked again; a good answer names the session.
    answer(kKNChatMucNotificationDidGetRoomConfig, base::Dictionary{{"roomId", base::Value("500")},
                                                                    {"isError", base::Value(true)},
                                                                    {"errorCode", base::Value("7")}});
    EXPECT_EQ(rooms->names.size(), 1u);
    answer(kKNChatMucNotificationDidGetRoomConfig, base::Dictionary{{"roomId", base::Value("500")},
                                                                    {"isError", base::Value(false)},
                                                                    {"roomName", base::Value("读书会")}});
    EXPECT_EQ(service->getSessionByTargetUserId("500")->targetUserName, "读书会");
    KSChatMucRooms::install(nullptr);
}

} // namespace
} // namespace chattest
