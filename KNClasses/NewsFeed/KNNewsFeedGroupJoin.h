#pragma once
// The recommended groups of the feed's recommendation card: join a group (at once, or through the reason
// screen when the group asks why), open its page, or chat in it. The feed screen owns it; it keeps the screen
// by reference.
//
// Main thread only.

#include "KNClasses/Floors/NewsFeedCell/NewsFeedTableCellDelegate.h"

#include "platform/base/SequenceChecker.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class KNNewsFeedNativeViewController;

class KNNewsFeedGroupJoin final : public std::enable_shared_from_this<KNNewsFeedGroupJoin> {
public:
    static constexpr std::string_view kGroupJoinTitle = "加入";
    static constexpr std::string_view kGroupAppliedTitle = "已申请";
    static constexpr std::string_view kGroupJoinedText = "您已成功加入该群组";
    static constexpr std::string_view kGroupJoinFailedText = "加入失败";

    explicit KNNewsFeedGroupJoin(KNNewsFeedNativeViewController& screen) : screen_(screen) {}

    // A tap on the card's group at index (join, card or chat); true: taken.
    bool groupAction(int32_t code, const KNNFeedItemPtr& data, int32_t index, const std::shared_ptr<ui::View>& view);
    // A group that takes members at once; the group's page shows its button as applied.
    void joinRecommendedGroup(const std::string& groupId, const std::shared_ptr<ui::View>& groupView);
    // A group that asks why: the reason screen sends, and its answer marks the page and shows as a heads-up.
    void askReasonToJoinGroup(const std::string& groupId, const std::shared_ptr<ui::View>& groupView);

private:
    KNNewsFeedNativeViewController& screen_;
    base::SequenceChecker sequence_;
};
