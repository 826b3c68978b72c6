#pragma once
// The record of one queued post: what the send queue, the send-queue screen and the files of the queue need
// to know about it (its state, error text, title and thumbnail, send time, kind, flags and counters). Every
// KCBasePost owns one.
//
// Copying a state raises the counters of the source: its retrySendCount and requestCount go up by one and
// the copy carries the raised values. A post takes a copy whenever it is handed a state, so every send (which
// runs a fresh copy of the post) and every read of a post from its file counts once.
//
// A plain record for the main thread. Not for: deciding what happens to a post (KCMainSendQueue does that).

#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/gfx/Image.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <string>

class KCPostState final : public base::Archivable {
public:
    // ePostState values.
    static constexpr int32_t kStateWaiting = 1; // also after a freeze, a restore, a network or server failure
    static constexpr int32_t kStateSending = 2;
    static constexpr int32_t kStateCompleted = 3; // a reply arrived, with or without error_code
    static constexpr int32_t kStateFailed = 4;    // network failure, HTTP status 400 to 599, unreadable reply

    // itemType values.
    static constexpr int32_t kItemHidden = 0; // not listed, no notices
    static constexpr int32_t kItemText = 1;
    static constexpr int32_t kItemPhoto = 2;

    // init: waiting, a text post, removable, first placement still to come, stamped with the current second.
    KCPostState();

    // MD5 (lower-case hex) of sendTime followed by title; the title only when it is set.
    std::string uniqueID() const;
    // "<title>,<sendTime>,<error>,count = <requestCount>."
    std::string description() const;
    // copyWithZone: raises this state's counters, then returns a record equal to it.
    std::shared_ptr<KCPostState> copy();

    bool isVisible() const { return itemType_ != kItemHidden; }
    // A photo post: one that carries a thumbnail.
    bool isPhotoPost() const { return thumbnails_ != nullptr; }

    // --- Fields
    int32_t ePostState() const { return ePostState_; }
    void setEPostState(int32_t value) { ePostState_ = value; }
    const std::string& error() const { return error_; }
    void setError(std::string value) { error_ = std::move(value); }
    const std::string& title() const { return title_; }
    void setTitle(std::string value) { title_ = std::move(value); }
    // The call_id of the request, seconds since 1970 as the text of a double; also the row's time.
    const std::string& sendTime() const { return sendTime_; }
    void setSendTime(std::string value) { sendTime_ = std::move(value); }
    const gfx::ImagePtr& thumbnails() const { return thumbnails_; }
    void setThumbnails(gfx::ImagePtr value) { thumbnails_ = std::move(value); }
    int32_t itemType() const { return itemType_; }
    void setItemType(int32_t value) { itemType_ = value; }
    bool canRemoveFromQueue() const { return canRemoveFromQueue_; }
    void setCanRemoveFromQueue(bool value) { canRemoveFromQueue_ = value; }
    const std::string& imageURL() const { return imageURL_; }
    void setImageURL(std::string value) { imageURL_ = std::move(value); }
    uint32_t requestCount() const { return requestCount_; }
    void setRequestCount(uint32_t value) { requestCount_ = value; }
    int32_t retrySendCount() const { return retrySendCount_; }
    void setRetrySendCount(int32_t value) { retrySendCount_ = value; }
    int64_t timestamp() const { return timestamp_; }
    void setTimestamp(int64_t value) { timestamp_ = value; }
    bool isTryingSend() const { return isTryingSend_; }
    void setIsTryingSend(bool value) { isTryingSend_ = value; }
    bool isServerError() const { return isServerError_; }
    void setIsServerError(bool value) { isServerError_ = value; }
    bool isFirstPostAction() const { return isFirstPostAction_; }
    void setIsFirstPostAction(bool value) { isFirstPostAction_ = value; }
    bool isIgnoreCachePost() const { return isIgnoreCachePost_; }
    void setIsIgnoreCachePost(bool value) { isIgnoreCachePost_ = value; }
    bool isVoicePost() const { return isVoicePost_; }
    void setIsVoicePost(bool value) { isVoicePost_ = value; }
    bool isMultiPhotosPost() const { return isMultiPhotosPost_; }
    void setIsMultiPhotosPost(bool value) { isMultiPhotosPost_ = value; }
    int64_t queueId() const { return queueId_; }
    void setQueueId(int64_t value) { queueId_ = value; }
    int32_t photoId() const { return photoId_; }
    void setPhotoId(int32_t value) { photoId_ = value; }
    bool isHiddenRetrySendButton() const { return isHiddenRetrySendButton_; }
    void setIsHiddenRetrySendButton(bool value) { isHiddenRetrySendButton_ = value; }

    // --- Archive. requestCount is not kept; a state read back is waiting, whatever it was.
    std::string archiveClassName() const override { return "KCPostState"; }
    void encodeWithCoder(base::KeyedArchiver& coder) const override;

private:
    struct Zeroed {};
    // The all-zero record that reading an archive starts from.
    explicit KCPostState(Zeroed) {}
    static std::shared_ptr<base::Archivable> fromArchive(base::KeyedUnarchiver& coder);
    static const base::ArchiveRegistration registration_;

    int32_t ePostState_ = 0;
    std::string error_;
    std::string title_;
    std::string sendTime_;
    gfx::ImagePtr thumbnails_;
    int32_t itemType_ = 0;
    bool canRemoveFromQueue_ = false;
    std::string imageURL_;
    uint32_t requestCount_ = 0;
    int32_t retrySendCount_ = 0;
    int64_t timestamp_ = 0;
    bool isTryingSend_ = false;
    bool isServerError_ = false;
    bool isFirstPostAction_ = false;
    bool isIgnoreCachePost_ = false;
    bool isVoicePost_ = false;
    bool isMultiPhotosPost_ = false;
    int64_t queueId_ = 0;
    int32_t photoId_ = 0;
    bool isHiddenRetrySendButton_ = false;
    base::SequenceChecker sequence_;
};
