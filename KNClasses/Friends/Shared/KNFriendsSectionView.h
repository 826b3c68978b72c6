#pragma once
// The title bar over one letter section of a friends list: the letter with the section's friend count, the
// section's surnames in a strip that scrolls sideways, and an expand button that opens the strip into rows so
// every surname shows at once. A tap on a surname asks the delegate to scroll to its first friend.
//
// Main thread only.

#include "KNClasses/Friends/Shared/KNFriendsSectionInfo.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

#include <memory>
#include <vector>

class KNFriendsSectionView;

// A button that carries the index path of what it stands for (a surname's first row, or the section).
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

class KNFriendsSectionView : public ui::View {
public:
    static constexpr double kHeight = 32;
    static constexpr double kTitleWidth = 44;
    static constexpr double kSurnameWidth = 32;
    static constexpr double kArrowDuration = 0.5;
    static constexpr double kBadgeHeight = 14;

    static std::shared_ptr<KNFriendsSectionView> initWithTitleArray(const std::vector<KSFamilyNameInfo>& families,
                                                                    double width);
    KNFriendsSectionView(const gfx::Rect& frame, std::vector<KSFamilyNameInfo> families);

    void setExpButtonTitle(const std::string& title, int personCount);
    // Opens the strip into rows (true) or closes it back to one scrolled to its start.
    void extendByBtnIsOpenOrNot(bool open);
    void setDelegate(std::weak_ptr<KNFriendsSectionDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::shared_ptr<KNFriendsSectionButton>& expButton() const { return expButton_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& countLabel() const { return countLabel_; }
    const std::vector<std::shared_ptr<KNFriendsSectionButton>>& surnameButtons() const { return surnameButtons_; }

private:
    void build();
    void layoutSurnames(bool open);

    std::vector<KSFamilyNameInfo> families_;
    std::weak_ptr<KNFriendsSectionDelegate> delegate_;
    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::ImageView> countBadge_;
    std::shared_ptr<ui::Label> countLabel_;
    std::shared_ptr<ui::ScrollView> strip_;
    std::shared_ptr<KNFriendsSectionButton> expButton_;
    std::shared_ptr<ui::ImageView> arrow_;
    std::vector<std::shared_ptr<KNFriendsSectionButton>> surnameButtons_;
};
