/*
 * Holds one comment as the cell needs it, filled by KNNNewsFeedItemBase::loadCommentsWithData. The
 * link back to the feed is weak because feeds hold their comments through shared pointers, and a
 * strong link would keep both alive for good. The setters are independent: changing one value does
 * not refresh those derived from it.
 */
#pragma once
// One of the latest comments carried inside a feed: its author, its text (the bold name followed by the
// comment, laid out together), an optional voice, and the feed it belongs to (not owned).

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedVoice.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"

#include <cstdint>
#include <memory>
#include <string>

class KNNNewsFeedItemBase;

class KNNNewsFeedComment {
public:
    int64_t userId() const { return userId_; }
    void setUserId(int64_t id) { userId_ = id; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    // Null for a comment without a voice.
    const std::shared_ptr<KNNNewsFeedVoice>& voice() const { return voice_; }
    void setVoice(std::shared_ptr<KNNNewsFeedVoice> voice) { voice_ = std::move(voice); }
    // Already starts with the author's name, so a cell that draws this must not draw name() as
    // well.
    const std::shared_ptr<KNNCustomRichText>& content() const { return content_; }
    void setContent(std::shared_ptr<KNNCustomRichText> content) { content_ = std::move(content); }
    int64_t time() const { return time_; }
    void setTime(int64_t milliseconds) { time_ = milliseconds; }
    const std::string& headUrl() const { return headUrl_; }
    void setHeadUrl(std::string url) { headUrl_ = std::move(url); }
    // Worked out from time() when the comment is loaded; setTime alone leaves it as it was.
    const std::string& timeString() const { return timeString_; }
    void setTimeString(std::string text) { timeString_ = std::move(text); }
    int64_t commentId() const { return commentId_; }
    void setCommentId(int64_t id) { commentId_ = id; }
    // Null once the feed is gone, so test it before use; the returned pointer keeps the feed alive
    // while it is held.
    std::shared_ptr<KNNNewsFeedItemBase> feedItem() const { return feedItem_.lock(); }
    void setFeedItem(std::weak_ptr<KNNNewsFeedItemBase> item) { feedItem_ = std::move(item); }

private:
    int64_t userId_ = 0;
    std::string name_;
    std::shared_ptr<KNNNewsFeedVoice> voice_;
    std::shared_ptr<KNNCustomRichText> content_;
    int64_t time_ = 0;
    std::string headUrl_;
    std::string timeString_;
    int64_t commentId_ = 0;
    std::weak_ptr<KNNNewsFeedItemBase> feedItem_;
};
