/*
 * Picks the text a sharer added to a share; an empty "forward_comment" counts as missing, so
 * "comment" is read instead.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedShareParts.h"

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

std::string KNNNewsFeedShareParts::sharerWords(const base::Value& share) {
    std::string words = KNNNewsFeedItemBase::stringForKey("forward_comment", share);
    return words.empty() ? KNNNewsFeedItemBase::stringForKey("comment", share) : words;
}
