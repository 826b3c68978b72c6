#pragma once
// One page of the special-focus card: a suggested person laid out as on the people card, with "加为关注",
// which adds the person to the member's special focus ("friends/addFocusFriend") and turns "已关注" when the
// server agrees. The button waits for the answer before it takes another tap.
//
// Main thread only.

#include "KNClasses/NewsFeedCells/Kinds/KNNCommendFriendView.h"

class KNNForcusFriendView : public KNNCommendFriendView {
public:
    static constexpr std::string_view kMethod = "friends/addFocusFriend";
    static constexpr std::string_view kAskTitle = "加为关注";

    static std::shared_ptr<KNNForcusFriendView> create(const std::shared_ptr<KNNSocialGraphicFeedItem>& item,
                                                       size_t index);
    using KNNCommendFriendView::KNNCommendFriendView;

    const ui::ButtonPtr& forcusBtn() const { return forcusBtn_; }
    void addForcusFriend();
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;

protected:
    double nameTop() const override { return 34; }
    void addActionButton() override;
    // Its answer would change the button of whichever record the page shows by then.
    bool reusable() const override { return !asked_; }
    void resetActionButton() override;

private:
    ui::ButtonPtr forcusBtn_;
    bool asked_ = false;
};
