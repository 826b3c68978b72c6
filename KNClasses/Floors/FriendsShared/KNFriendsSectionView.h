#pragma once
// The title bar over one letter section of a friends list: the letter with the section's friend count, and to
// its right the section's surnames as small buttons, three to a row. With more than three an arrow unfolds the
// bar to show every row (scrolling them past four rows) and folds it back to the first. A tap on a surname
// folds the bar and asks the delegate to scroll to the surname's first friend.
//
// Main thread only.

#include "KNClasses/Floors/FriendsShared/KNFriendsSectionInfo.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

#include <memory>
#include <vector>

class KNFriendsSectionView;

// A button that carries the index path of what it stands for (a surname's first row, or the section's first
// surname for the arrow) and, on the arrow, whether the bar is open.
class KNFriendsSectionButton : public ui::Button {
public:
    static std::shared_ptr<KNFriendsSectionButton> create(const gfx::Rect& frame) {
        return std::make_shared<KNFriendsSectionButton>(frame);
    }
    explicit KNFriendsSectionButton(const gfx::Rect& frame) : ui::Button(frame) {}
    ui::IndexPath indexPath;
    bool open = false;
};

class KNFriendsSectionDelegate {
public:
    virtual ~KNFriendsSectionDelegate() = default;
    virtual void sectionHeaderViewWithActionByExtendButton(KNFriendsSectionView& view,
                                                           KNFriendsSectionButton& button) = 0;
    virtual void sectionHeaderViewWithActionByTitleButton(KNFriendsSectionView& view,
                                                          KNFriendsSectionButton& button) = 0;
};

class KNFriendsSectionView : public ui::View, public ui::ScrollViewDelegate {
public:
    static constexpr int kTitlesPerRow = 3;
    static constexpr double kFirstTitleX = 72;
    static constexpr double kTitleStep = 45;
    static constexpr double kFirstRowY = 1.5;
    static constexpr double kRowStep = 33;
    static constexpr gfx::Size kTitleSize{42, 25};
    static constexpr double kScrollingOpenHeight = 129.5;
    static constexpr int kScrollingRows = 5;
    static constexpr gfx::Rect kArrowFrame{256, 1, 30, 30};
    static constexpr double kArrowDuration = 0.5;
    static constexpr double kBadgeHeight = 14;
    static constexpr double kBadgeMinWidth = 20;

    // No surnames gives one untitled button and no arrow.
    static std::shared_ptr<KNFriendsSectionView> initWithTitleArray(const std::vector<KSFamilyNameInfo>& families,
                                                                    double width);
    KNFriendsSectionView(const gfx::Rect& frame, std::vector<KSFamilyNameInfo> families);

    void setExpButtonTitle(const std::string& title, int personCount);
    // Opens (true) or closes the bar, turning the arrow with more than three surnames; back to the first row.
    void extendByBtnIsOpenOrNot(bool open);
    void setDelegate(std::weak_ptr<KNFriendsSectionDelegate> delegate) { delegate_ = std::move(delegate); }
    void layoutSubviews() override;

    const std::shared_ptr<KNFriendsSectionButton>& expButton() const { return expButton_; }
    const std::shared_ptr<ui::Button>& expBackground() const { return expBackground_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Button>& countBadge() const { return countBadge_; }
    const std::shared_ptr<ui::Label>& countLabel() const { return countBadge_->titleLabel(); }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::vector<std::shared_ptr<KNFriendsSectionButton>>& surnameButtons() const { return surnameButtons_; }
    int rows() const { return rows_; }

private:
    void build();
    void buildLeftTitleView();
    void buildArrow();
    void layoutTitleButtons();
    void tapTitle(KNFriendsSectionButton& button);
    void tapArrow();
    double backgroundImageHeight() const;

    std::vector<KSFamilyNameInfo> families_;
    double contentWidth_ = 0;
    std::weak_ptr<KNFriendsSectionDelegate> delegate_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::ImageView> background_;
    std::vector<std::shared_ptr<KNFriendsSectionButton>> surnameButtons_;
    gfx::Size contentSize_;
    gfx::Rect backgroundFrame_;
    size_t titles_ = 0;
    int rows_ = 1;
    std::shared_ptr<ui::View> leftTitleView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Button> countBadge_;
    std::shared_ptr<KNFriendsSectionButton> expButton_;
    std::shared_ptr<ui::Button> expBackground_;
};
