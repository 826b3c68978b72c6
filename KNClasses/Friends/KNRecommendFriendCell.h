#pragma once
// The row of a person the member may know: head, name with a "new" badge after it for people the server marks
// new, how many friends the two share (or "你可能认识的人"), and the add button, which queues a friend request
// for a member by id or for a contact by phone number and reads "已发送" once the request is queued.
//
// Main thread only.

#include "KNClasses/Floors/FriendsShared/KNFriendForFindCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>
#include <string>
#include <string_view>

// The "new" bubble.
class KNCellPopView final : public ui::View {
public:
    static std::shared_ptr<KNCellPopView> create(const gfx::Rect& frame);
    explicit KNCellPopView(const gfx::Rect& frame) : ui::View(frame) {}

    const std::shared_ptr<ui::ImageView>& bgView() const { return bgView_; }
    const std::shared_ptr<ui::Label>& label() const { return label_; }

private:
    void build();

    std::shared_ptr<ui::ImageView> bgView_;
    std::shared_ptr<ui::Label> label_;
};

class KNRecommendFriendCell final : public KNFriendForFindCell {
public:
    static constexpr std::string_view kHubTag = "findpeaple";
    static constexpr std::string_view kMayKnowText = "你可能认识的人";
    static constexpr std::string_view kSharedSuffix = "个共同好友";
    static constexpr std::string_view kHubFrom = "3G_iphone_SEARCH_addFriend_";
    static constexpr std::string_view kFeedFrom = "3G_iphone_NEWSFEED_addFriend_";
    static constexpr double kRowHeight = 59;

    static std::shared_ptr<KNRecommendFriendCell> create(const std::string& reuseIdentifier);
    explicit KNRecommendFriendCell(const std::string& reuseIdentifier) : KNFriendForFindCell(reuseIdentifier) {}

    void resetWithFriendItem(const std::shared_ptr<KNRecommendFriendsItem>& item) override;
    // Nothing for a person already asked, or for one with neither an id nor a phone number to ask by.
    void addFriendAction() override;

    const std::shared_ptr<KNCellPopView>& popView() const { return popView_; }
    const std::shared_ptr<ui::Label>& desLabel() const { return desLabel_; }
    const std::string& tagDescription() const { return tagDescription_; }
    void setTagDescription(std::string tag) { tagDescription_ = std::move(tag); }

protected:
    void build() override;

private:
    std::shared_ptr<KNCellPopView> popView_;
    std::shared_ptr<ui::Label> desLabel_;
    std::string tagDescription_;
};
