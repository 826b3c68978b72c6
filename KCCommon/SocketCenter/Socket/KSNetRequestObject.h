#pragma once
// One chat message on its way out: filled by the outgoing queue, completed and tracked by the control centre
// under its message id, written by the socket (tagged with the id when it counts as sent once written), and
// handed back to its owner with the outcome. A new attempt of the same message gets a new record.
//
// Filled by one thread at a time; the fields that are read from other threads during tracking are atomic.

#include "platform/base/Value.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KSChatRequestOwner;

class KSNetRequestObject {
public:
    // How a tracked request counts as sent.
    static constexpr int kNotTracked = -1;
    static constexpr int kSentWhenWritten = 0;
    static constexpr int kSentWhenAcknowledged = 1;

    // urlPath "http://<chat server>/send", userId the signed-in member's id, sendResultRuleType 0.
    KSNetRequestObject();

    uint64_t msgID() const { return msgID_.load(); }
    void setMsgID(uint64_t value) { msgID_ = value; }
    uint64_t msgpk() const { return msgpk_.load(); }
    void setMsgpk(uint64_t value) { msgpk_ = value; }
    uint32_t telType() const { return telType_.load(); }
    void setTelType(uint32_t value) { telType_ = value; }
    // 0 one-to-one, 1 group.
    uint32_t targetType() const { return targetType_.load(); }
    void setTargetType(uint32_t value) { targetType_ = value; }
    uint32_t playtime() const { return playtime_.load(); }
    void setPlaytime(uint32_t value) { playtime_ = value; }
    bool isSend() const { return isSend_.load(); }
    void setIsSend(bool value) { isSend_ = value; }

    int sendResultRuleType() const { return sendResultRuleType_; }
    void setSendResultRuleType(int value) { sendResultRuleType_ = value; }
    int retryCount() const { return retryCount_; }
    void setRetryCount(int value) { retryCount_ = value; }
    int privatePicShowTime() const { return privatePicShowTime_; }
    void setPrivatePicShowTime(int value) { privatePicShowTime_ = value; }
    uint64_t feedId() const { return feedId_; }
    void setFeedId(uint64_t value) { feedId_ = value; }

    std::optional<double> date() const { return date_; }
    void setDate(std::optional<double> value) { date_ = value; }

#define KS_TEXT_FIELD(getter, setter, member)                                                                          \
    const std::optional<std::string>& getter() const {                                                                 \
        return member;                                                                                                 \
    }                                                                                                                  \
    void setter(std::optional<std::string> value) {                                                                    \
        member = std::move(value);                                                                                     \
    }
    KS_TEXT_FIELD(targetUserId, setTargetUserId, targetUserId_)
    KS_TEXT_FIELD(targetUserName, setTargetUserName, targetUserName_)
    KS_TEXT_FIELD(toDomain, setToDomain, toDomain_)
    KS_TEXT_FIELD(fromDomain, setFromDomain, fromDomain_)
    KS_TEXT_FIELD(auxChatType, setAuxChatType, auxChatType_)
    KS_TEXT_FIELD(richBodyXmlString, setRichBodyXmlString, richBodyXmlString_)
    KS_TEXT_FIELD(messageToSave, setMessageToSave, messageToSave_)
    KS_TEXT_FIELD(messageToSend, setMessageToSend, messageToSend_)
    KS_TEXT_FIELD(sessionId, setSessionId, sessionId_)
    KS_TEXT_FIELD(userId, setUserId, userId_)
    KS_TEXT_FIELD(userName, setUserName, userName_)
    KS_TEXT_FIELD(urlPath, setUrlPath, urlPath_)
    KS_TEXT_FIELD(mediaSource, setMediaSource, mediaSource_)
    KS_TEXT_FIELD(message, setMessage, message_)
    KS_TEXT_FIELD(tinyUrl, setTinyUrl, tinyUrl_)
    KS_TEXT_FIELD(mainUrl, setMainUrl, mainUrl_)
    KS_TEXT_FIELD(largeUrl, setLargeUrl, largeUrl_)
    KS_TEXT_FIELD(vid, setVid, vid_)
#undef KS_TEXT_FIELD

    const base::Value& imageUrlsArray() const {
        return imageUrlsArray_;
    }
    void setImageUrlsArray(base::Value value) {
        imageUrlsArray_ = std::move(value);
    }
    const base::Value& richBodyContent() const {
        return richBodyContent_;
    }
    void setRichBodyContent(base::Value value) {
        richBodyContent_ = std::move(value);
    }
    // The owner that receives the outcome (retained while the request lives).
    const std::shared_ptr<KSChatRequestOwner>& ownerObject() const {
        return ownerObject_;
    }
    void setOwnerObject(std::shared_ptr<KSChatRequestOwner> owner) {
        ownerObject_ = std::move(owner);
    }
    const std::shared_ptr<void>& objToTrans() const {
        return objToTrans_;
    }
    void setObjToTrans(std::shared_ptr<void> value) {
        objToTrans_ = std::move(value);
    }

private:
    std::atomic<uint64_t> msgID_{0};
    std::atomic<uint64_t> msgpk_{0};
    std::atomic<uint32_t> telType_{0};
    std::atomic<uint32_t> targetType_{0};
    std::atomic<uint32_t> playtime_{0};
    std::atomic<bool> isSend_{false};
    int sendResultRuleType_ = kSentWhenWritten;
    int retryCount_ = 0;
    int privatePicShowTime_ = 0;
    uint64_t feedId_ = 0;
    std::optional<double> date_;
    std::optional<std::string> targetUserId_, targetUserName_, toDomain_, fromDomain_, auxChatType_, richBodyXmlString_,
        messageToSave_, messageToSend_, sessionId_, userId_, userName_, urlPath_, mediaSource_, message_, tinyUrl_,
        mainUrl_, largeUrl_, vid_;
    base::Value imageUrlsArray_;
    base::Value richBodyContent_;
    std::shared_ptr<KSChatRequestOwner> ownerObject_;
    std::shared_ptr<void> objToTrans_;
};

// The four values of a read receipt.
struct KSMessageHasBeenRead {
    std::string from;
    std::string to;
    std::string msgKey;
    bool isMuc = false;
};
