#pragma once
// The parts that hang under the body of most feed kinds: a voice, the place line, the client footer and the
// latest comments with their count. Kinds take it in beside KNNNewsFeedItemBase; a kind that shows no voice
// or place simply leaves them empty.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedComment.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPlace.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedTerminal.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedVoice.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class KNNNewsFeedItemBase;

class KNNNewsFeedFooterParts {
public:
    using Comments = std::vector<std::shared_ptr<KNNNewsFeedComment>>;

    // Place, client footer (after the item's time), comment count and comments of the feed, laid out at the
    // width.
    void loadFooterParts(const base::Value& data, double width, const std::shared_ptr<KNNNewsFeedItemBase>& item);
    // The feed's voice when its "voice" dictionary has entries; true when there is one.
    bool loadVoice(const base::Value& data);
    // For another width: the place, the item's time, then the footer after the new time.
    void relayoutFooterParts(const KNNNewsFeedItemBase& item, double width);

    const std::shared_ptr<KNNNewsFeedVoice>& voice() const { return voice_; }
    void setVoice(std::shared_ptr<KNNNewsFeedVoice> voice) { voice_ = std::move(voice); }
    const std::shared_ptr<KNNNewsFeedPlace>& place() const { return place_; }
    void setPlace(std::shared_ptr<KNNNewsFeedPlace> place) { place_ = std::move(place); }
    const std::shared_ptr<KNNNewsFeedTerminal>& terminal() const { return terminal_; }
    void setTerminal(std::shared_ptr<KNNNewsFeedTerminal> terminal) { terminal_ = std::move(terminal); }
    int32_t commentsCount() const { return commentsCount_; }
    void setCommentsCount(int32_t count) { commentsCount_ = count; }
    const std::optional<Comments>& comments() const { return comments_; }
    void setComments(std::optional<Comments> comments) { comments_ = std::move(comments); }

protected:
    ~KNNNewsFeedFooterParts() = default;

private:
    std::shared_ptr<KNNNewsFeedVoice> voice_;
    std::shared_ptr<KNNNewsFeedPlace> place_;
    std::shared_ptr<KNNNewsFeedTerminal> terminal_;
    int32_t commentsCount_ = 0;
    std::optional<Comments> comments_;
};
