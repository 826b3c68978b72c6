#pragma once
// The push switch of one conversation on the server: "push/get" asks whether the server pushes a person's
// or a discussion group's messages, "push/set" turns it on or off. The integer "result" of the reply goes to
// the caller's block (1: on for a question, accepted for a change) after the answer is stored with the chat
// notices: every answer to a question, an accepted change. A failed call stores nothing and calls no block.
//
// Main thread only.

#include "KCCommon/KCBaseRequest.h"

#include <functional>
#include <string>

class KCMessagePushRequestBase : public KCBaseRequest {
public:
    using ResultBlock = std::function<void(int64_t result)>;

protected:
    KCMessagePushRequestBase();
    void sendPush(std::string_view method, const std::string& targetId, bool isMuc, std::optional<bool> flag);
    ResultBlock onResult_;

private:
    std::string targetId_;
    bool isMuc_ = false;
    // The wanted state of a change; nothing for a question.
    std::optional<bool> flag_;
};

class KCMessagePushGetRequest final : public KCMessagePushRequestBase {
public:
    void setOnGetPush(ResultBlock block) { onResult_ = std::move(block); }
    void getPush(const std::string& targetId, bool isMuc) { sendPush("push/get", targetId, isMuc, std::nullopt); }
};

class KCMessagePushSetRequest final : public KCMessagePushRequestBase {
public:
    void setOnSetPush(ResultBlock block) { onResult_ = std::move(block); }
    void setPush(const std::string& targetId, bool isMuc, bool pushOn) {
        sendPush("push/set", targetId, isMuc, pushOn);
    }
};
