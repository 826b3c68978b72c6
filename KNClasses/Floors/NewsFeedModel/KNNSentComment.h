#pragma once
// What a list of feeds does around its comment bar: the bar's parameters for a row, and the comment the member
// just sent, shown in the row's summary at once instead of waiting for the feed to come back. The comment is
// laid out as a feed's own comments are: the bold name, the whisper lock and word, then the text, with room
// for a voice's play button at the end.
//
// Not for: sending the comment (the bar does), or the comment detail screen, which lists whole comments.
//
// Main thread only.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedComment.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// How a row's object is commented on: the bar's comment kind and the keys of the object's id and its owner.
struct KNNCommentTarget {
    int32_t kind = 2;
    std::string_view idKey = "id";
    std::string_view ownerKey = "user_id";
};

struct KNNSentComment {
    // Room kept after the last line of a voice comment for its play button.
    static constexpr double kVoiceReserve = 66;
    static constexpr std::string_view kWhisperText = "悄悄话";

    // The bar's parameters for the row at cellFrame: its offsets, the kind, the object id and owner under the
    // target's keys, the vertical offset, the row's feed id when it has one and whether a page wrote it.
    static base::Dictionary barParams(const KNNNewsFeedItemBase& item, const gfx::Rect& cellFrame,
                                      const KNNCommentTarget& target, int64_t objectId, int64_t ownerId,
                                      double verticalOffset);

    // The signed-in member's comment from what the bar sent (info: "content" and the voice keys) and its
    // userInfo ("whisper"), laid out in width. withVoiceId keeps "voice_id" among the voice's keys.
    static std::shared_ptr<KNNNewsFeedComment> comment(const base::Dictionary& info, const base::Dictionary& userInfo,
                                                       double width, bool withVoiceId = false);

    // The comment joins the row's summary, which shows the oldest comment and the newest, and the count grows.
    // A replaced comment with a voice goes to stopVoice first, so that it stops speaking.
    static void addToSummary(KNNNewsFeedFooterParts& footer, const std::shared_ptr<KNNNewsFeedItemBase>& item,
                             std::shared_ptr<KNNNewsFeedComment> comment,
                             const std::function<void(const KNNNewsFeedComment& replaced)>& stopVoice);
};
