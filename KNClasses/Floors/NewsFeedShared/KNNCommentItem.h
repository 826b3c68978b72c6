#pragma once
// One comment of a comment list, built once from a reply dictionary: the commenter, the time, whether it is a
// whisper, its voice, and its text laid out 226 points wide with the commenter's name as the first element.
// KNNCommentTableItem hands one to the comment row.
//
// A record: built on a worker (the layout itself runs where the rich text puts it), then read on the main thread.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedVoice.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"

#include "platform/base/Date.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <string>

class KNNCommentItem {
public:
    static constexpr double kTextWidth = 226;
    static constexpr std::string_view kFontKey = "_newsFeedShareLinkTarget";
    static constexpr double kVoicePadding = 66;

    explicit KNNCommentItem(const base::Value& dicInfo);
    static std::shared_ptr<KNNCommentItem> itemWithDicInfo(const base::Value& dicInfo) {
        return std::make_shared<KNNCommentItem>(dicInfo);
    }
    // The audio source kind of comment voices under a feed of that type.
    static int32_t ugcTypeWithNewsFeedType(int32_t feedType);

    const std::shared_ptr<KNNNewsFeedVoice>& voice() const { return voice_; }
    int64_t itemId() const { return itemId_; }
    const std::string& user_id() const { return userId_; }
    const std::string& user_name() const { return userName_; }
    const std::string& head_url() const { return headUrl_; }
    const std::shared_ptr<KNNCustomRichText>& content() const { return content_; }
    int64_t timeNum() const { return timeNum_; }
    base::Date time() const { return base::Date(static_cast<double>(timeNum_) / 1000.0); }
    const std::string& rid() const { return rid_; }
    void setRid(std::string rid) { rid_ = std::move(rid); }
    const std::string& owner_id() const { return ownerId_; }
    void setOwner_id(std::string owner) { ownerId_ = std::move(owner); }
    bool whisper() const { return whisper_; }
    int32_t ugcType() const { return ugcType_; }
    void setUgcType(int32_t type) { ugcType_ = type; }

private:
    std::shared_ptr<KNNNewsFeedVoice> voice_;
    int64_t itemId_ = 0;
    std::string userId_;
    std::string userName_;
    std::string headUrl_;
    std::shared_ptr<KNNCustomRichText> content_;
    int64_t timeNum_ = 0;
    std::string rid_;
    std::string ownerId_;
    bool whisper_ = false;
    int32_t ugcType_ = 0;
};

// What a comment row shows.
class KNNCommentTableItem {
public:
    explicit KNNCommentTableItem(std::shared_ptr<KNNCommentItem> comment) : commentItem_(std::move(comment)) {}
    static std::shared_ptr<KNNCommentTableItem> itemWithCommentItem(std::shared_ptr<KNNCommentItem> comment) {
        return std::make_shared<KNNCommentTableItem>(std::move(comment));
    }
    static constexpr double cellHeight() { return 100; }
    const std::shared_ptr<KNNCommentItem>& commentItem() const { return commentItem_; }
    void setCommentItem(std::shared_ptr<KNNCommentItem> comment) { commentItem_ = std::move(comment); }

private:
    std::shared_ptr<KNNCommentItem> commentItem_;
};
