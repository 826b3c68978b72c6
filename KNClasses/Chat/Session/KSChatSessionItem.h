#pragma once
// The session list's row model of one conversation, in display-ready form: name, head picture addresses (one
// for a person, the other members' for a group), the last message's line (with the sender of a group
// message first), time, unread count and the send state of the last own message. Each change of a property
// is announced to its key-value observers, so the row's cell redraws only what changed.
//
// Main thread.

#include "KNClasses/Floors/Components/Table/KSTableObject.h"

#include "KCCommon/SocketCenter/KSChatSession.h"

#include <memory>
#include <string>
#include <vector>

class KSChatSessionItem : public KSTableObject {
public:
    static std::shared_ptr<KSChatSessionItem> initWithSession(const KSChatSessionPtr& session);

    // Refills every property from the session, each announced once.
    void resetWithSession(const KSChatSessionPtr& session);

    static std::string messageContentOfSession(const KSChatSession& session);
    // The members' head addresses in member order, without the member's own and without empty ones.
    static std::vector<std::string> headUrlsOfGroupSession(const KSChatSession& session);

    const KSChatSessionPtr& session() const { return session_; }
    const std::string& userName() const { return userName_; }
    const std::vector<std::string>& userHeadUrls() const { return userHeadUrls_; }
    const std::string& messageContent() const { return messageContent_; }
    double timeStamp() const { return timeStamp_; }
    uint32_t unreadMessageCount() const { return unreadMessageCount_; }
    int32_t uploadStatus() const { return uploadStatus_; }
    bool inBlackList() const { return inBlackList_; }
    void setInBlackList(bool value);
    bool isGroup() const { return session_ && session_->isTargetGroup(); }

    // The packaged picture of the system notice session.
    static constexpr std::string_view kSystemHeadImage = "qunheadimage";

private:
    template <class T> void set(T& field, T value, std::string_view key) {
        field = std::move(value);
        didChangeValueForKey(key);
    }
    void updateGroupInfo();
    void updatePersonInfo();

    KSChatSessionPtr session_;
    std::string userName_;
    std::vector<std::string> userHeadUrls_;
    std::string messageContent_;
    double timeStamp_ = 0;
    uint32_t unreadMessageCount_ = 0;
    int32_t uploadStatus_ = 0;
    bool inBlackList_ = false;
};
