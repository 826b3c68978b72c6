#pragma once
// The chat home's screens headless with the client's skins: 王小明 signed in, a session service of his own
// on a fresh database (reached through the chat services' slot), chosen conversations muted, and the
// navigations that the screens ask for recorded.

#include "tests/KNClasses/Shell/Screens/ScreensFixture.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "core/Persistence/KSQueuedPersistenceContext.h"
#include "platform/base/FileLocations.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace chathometest {

inline constexpr int64_t kMe = 200000001;

class MutedNotices : public KSChatNotices {
public:
    std::optional<bool> isPushOn(std::string_view targetId, bool) override {
        return muted.contains(std::string(targetId)) ? std::optional<bool>(false) : std::nullopt;
    }
    std::set<std::string> muted;
};

class ServicesOfTest : public KSChatUserServices {
public:
    std::shared_ptr<KSChatSessionService> chatSessionService() override { return sessions; }
    std::shared_ptr<KSChatSessionService> sessions;
};

class ChatHomeTest : public testsupport::ScreensTest {
protected:
    ChatHomeTest() {
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        KCMainUser::resetForTesting();
        auto user = KCMainUser::getInstance();
        user->setUserId(kMe);
        user->setUserName(std::string("王小明"));
        KSChatNotices::install(notices);
        services->sessions = std::make_shared<KSChatSessionService>(
            KSQueuedPersistenceContext::create((dir.path() / "sessions.db").string()));
        services->sessions->start();
        KSChatUserServices::install(services);
    }
    ~ChatHomeTest() override {
        services->sessions->drain();
        KSChatUserServices::install(nullptr);
        KSChatNotices::install(nullptr);
        KCMainUser::resetForTesting();
    }

    KSChatSessionService& sessions() { return *services->sessions; }

    // A received text from the target at the time; groups have ids of the group domain.
    KSChatMessagePtr text(const std::string& target, double time, std::string body = "你好", bool group = false) {
        KSChatSessionInfo info;
        info.targetUserId = target;
        info.targetUserName = "友" + target;
        info.telegraphType = group ? 2 : 1;
        auto message = std::make_shared<KSChatDialogueMessage>();
        message->initWithSession(info, false);
        message->setTimeStamp(time);
        message->setMsgKey("0");
        auto element = std::make_shared<KSTextElement>();
        element->setText(std::move(body));
        message->addContentElement(element);
        return message;
    }
    void receive(const KSChatMessagePtr& message) {
        sessions().updateSessionWithChatMessage(message, true);
        sessions().drain();
        runUntilIdle();
    }

    std::shared_ptr<MutedNotices> notices = std::make_shared<MutedNotices>();
    std::shared_ptr<ServicesOfTest> services = std::make_shared<ServicesOfTest>();
};

} // namespace chathometest
