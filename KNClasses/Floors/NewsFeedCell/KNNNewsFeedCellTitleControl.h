#pragma once
// The top strip of every feed cell: the author's head image, name, VIP icon, the time line with its type icon,
// and the client line the cells add. It lays itself out from the item and the cell kind, takes a cached head
// image at once, and reports taps to the cell (CellTitleControlDelegate).
//
// One header lives as long as its cell and is reset for every item; its pieces are made once.
//
// Main thread only.

#include "KNClasses/Floors/NewsFeedModel/Parts/KNNTimeLabel.h"
#include "KNClasses/Floors/NewsFeedModel/Parts/KNNTitleControl.h"

#include "KNClasses/Floors/Heads/KNUserHead.h"
#include "KNClasses/Floors/Main/KNCatalogHeaderView.h"
#include "KNClasses/Floors/RichText/KNNCustomRichLabel.h"

#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <string>

class KNNNewsFeedItemBase;
class KNNCustomRichText;

// The header's taps, each optional.
class CellTitleControlDelegate {
public:
    virtual ~CellTitleControlDelegate() = default;
    virtual void headClicked() {}
    virtual void nameClicked(int64_t userId) { (void)userId; }
    virtual void terminalClicked() {}
    virtual void vipIconTap() {}
};

class KNNNewsFeedCellTitleControl : public ui::View,
                                    public KNCatalogHeaderViewDelegate,
                                    public KNNTitleControlDelegate {
public:
    static constexpr double kHeaderHeight = 41.0;
    static constexpr int kVipIconTag = 1001;
    static constexpr int kPressTag = 654321;
    static constexpr std::string_view kPlaceholderKey = "main_head_profile";
    static constexpr std::string_view kTimeStyleKey = "_newsFeedTimeAndDeviceDescribe";

    static std::shared_ptr<KNNNewsFeedCellTitleControl>
    create(const gfx::Rect& frame, const std::shared_ptr<KNNNewsFeedItemBase>& item, int32_t cellType);
    explicit KNNNewsFeedCellTitleControl(const gfx::Rect& frame);

    void resetWitnFrame(const gfx::Rect& frame, const std::shared_ptr<KNNNewsFeedItemBase>& item, int32_t cellType);
    // Shows the client line laid out by the feed model; nothing for no text.
    void setTerminal(const std::shared_ptr<KNNCustomRichText>& terminal,
                     const std::weak_ptr<KNNCustomRichLabelDelegate>& richLabelDelegate);
    void loadMyImage();
    void cancelLoadMyImage();
    void changeSkin();
    // Takes the pressed look off the head image and the name.
    void setHighted(bool highlighted);
    void clearOldData();

    // The time line's type icon of a feed type.
    static std::string_view timeIconForType(int32_t type);

    // --- Parts
    const std::shared_ptr<KNNNewsFeedItemBase>& newsFeedItem() const { return newsFeedItem_; }
    void setDelegate(std::weak_ptr<CellTitleControlDelegate> delegate) { delegate_ = std::move(delegate); }
    const KNUserHeadPtr& headView() const { return headView_; }
    const std::shared_ptr<KNNTitleControl>& titleCtl() const { return titleCtl_; }
    const std::shared_ptr<KNNTimeLabel>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<KNNCustomRichLabel>& terminalButton() const { return terminalButton_; }
    const ui::ImageViewPtr& vipIcon() const { return vipIcon_; }
    bool isLoadHeadImage() const { return isLoadHeadImage_; }
    int32_t newsFeedCellType() const { return newsFeedCellType_; }

    // --- Taps
    void headerClick();
    void vipTapAction();
    void terminalButtonAction();
    void nameButtonAction(int64_t userId) override;
    void touchBeginWithHeaderView(KNCatalogHeaderView& view) override;
    void touchEndWithHeaderView(KNCatalogHeaderView& view, bool isInside) override;
    void touchCancelWithHeaderView(KNCatalogHeaderView& view) override;

private:
    std::shared_ptr<KNNNewsFeedCellTitleControl> self() {
        return std::static_pointer_cast<KNNNewsFeedCellTitleControl>(shared_from_this());
    }
    bool showsHead() const { return newsFeedCellType_ >= 2 && newsFeedCellType_ <= 4; }
    void build();
    void initHeadView();
    void initTitleControl();
    void initTimeLabel();
    void initVipIcon();
    void setTitleCtlProperty();
    void removePress();

    std::shared_ptr<KNNNewsFeedItemBase> newsFeedItem_;
    std::weak_ptr<CellTitleControlDelegate> delegate_;
    KNUserHeadPtr headView_;
    std::shared_ptr<KNCatalogHeaderView> pressView_;
    std::shared_ptr<KNNTitleControl> titleCtl_;
    bool isLoadHeadImage_ = false;
    std::shared_ptr<KNNCustomRichLabel> terminalButton_;
    std::shared_ptr<KNNTimeLabel> timeLabel_;
    int32_t newsFeedCellType_ = 2;
    ui::ImageViewPtr vipIcon_;
};
