/*
 * Loads the parts under a feed's body and lays them out again for a new width. The terminal starts
 * at the item's terminalX(), so the item needs its time before loadFooterParts is called, and it
 * must not be null.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedFooterParts.h"

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

void KNNNewsFeedFooterParts::loadFooterParts(const base::Value& data, double width,
                                             const std::shared_ptr<KNNNewsFeedItemBase>& item) {
    using B = KNNNewsFeedItemBase;
    place_ = B::loadPlaceWithData(data, width);
    terminal_ = B::loadTerminalWithData(data, width, item->terminalX());
    commentsCount_ = B::integerForKey("comment_count", data);
    comments_ = B::loadCommentsWithData(data, width, item);
}

void KNNNewsFeedFooterParts::relayoutFooterParts(const KNNNewsFeedItemBase& item, double width) {
    if (place_) {
        place_->relayoutWithWidth(width);
    }
    // Has to come before the terminal, whose start is read from the item again.
    if (item.time()) {
        item.time()->relayout();
    }
    item.relayoutTerminal(terminal_, width);
}

bool KNNNewsFeedFooterParts::loadVoice(const base::Value& data) {
    const base::Value& voice = data["voice"];
    if (!voice.isDictionary() || voice.size() == 0) {
        // A voice set earlier stays in place here.
        return false;
    }
    voice_ = std::make_shared<KNNNewsFeedVoice>(voice);
    return true;
}
