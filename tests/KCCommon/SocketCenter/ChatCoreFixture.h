/*
 * Points the process-wide file locations at a temporary folder and fills in the shared member when
 * a test object is constructed, so code that reads either sees this test's values. The message
 * store opens its database in that same folder, but only when a test first asks for it.
 */
#pragma once
// A signed-in member (王小明, 200000001), a fresh documents folder and a chat database of its own, and stanza
// helpers for the chat core's tests.

#include "KCCommon/SocketCenter/KSMessageService.h"
#include "KCCommon/SocketCenter/Socket/KSXMPPElement.h"

#include "KCCommon/KCMainUser.h"
#include "core/Persistence/KSQueuedPersistenceContext.h"
#include "platform/base/FileLocations.h"
#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace chattest {

inline constexpr int64_t kMe = 200000001;
inline constexpr int64_t kFriend = 200000002;

class ChatCoreFixture : public testsupport::RunLoopFixture {
protected:
    ChatCoreFixture() {
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        auto user = KCMainUser::sharedInstance();
        user->setUserId(kMe);
        user->setUserName(std::string("王小明"));
    }

    KSMessageService& store() {
        // A test that never calls this creates no store; later calls return the same one.
        if (!service_) {
            service_ = std::make_shared<KSMessageService>(
                KSQueuedPersistenceContext::create((dir.path() / "chat.db").string()));
        }
        return *service_;
    }

    static KSXMPPMessage stanza(std::string_view xml) {
        auto node = KSXMLNode::parseDocument(xml);
        EXPECT_TRUE(node) << xml;
        return KSXMPPMessage(node);
    }

    testsupport::TempDir dir;
    // Declared after dir, so this reference is released before the folder object is destroyed.
    std::shared_ptr<KSMessageService> service_;
};

} // namespace chattest
