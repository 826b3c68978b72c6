#pragma once
// The author header of a feed of the style-driven engine: head image (cell types 2, 3 and 4), name line, time
// with the feed kind's icon, VIP badge, plus button and the client line. Made once per cell and refilled for
// each record; a record that never had a head URL has it fetched once. Taps go to the delegate.
//
// Main thread only.

#include "KNClasses/Floors/Main/KNCatalogHeaderView.h"
#include "KNClasses/Floors/NewsFeedModel/Parts/KNNTimeData.h"
#include "KNClasses/Floors/NewsFeedModel/Parts/KNNTimeLabel.h"
#include "KNClasses/Floors/NewsFeedModel/Parts/KNNTitleControl.h"
#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MNewsFeedItem.h"
#include "KNClasses/Floors/RichText/KNNCustomRichLabel.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

#include <memory>

class KNUserHead;
class KNNUserHeadUrlRequest;

class MGUserHeaderViewDelegate {
public:
    virtual ~MGUserHeaderViewDelegate() = default;
    virtual void headClicked() {}
    virtual void nameClicked(int64_t userId) { (void)userId; }
    virtual void vipIconTap() {}
    virtual void plusButtonClicked() {}
    virtual void terminalClicked() {}
};

class MGUserHeaderView : public ui::View, public KNCatalogHeaderViewDelegate, public KNNTitleControlDelegate {
public:
    static constexpr int kPressedTag = 654321;
    static constexpr std::string_view kHeadPlaceholder = "main_head_profile";

    // initWithFrame:withItem:type:operationType:
    static std::shared_ptr<MGUserHeaderView> create(const gfx::Rect& frame, std::shared_ptr<MNewsFeedItem> item,
                                                    int32_t cellType, int32_t operationType);
    explicit MGUserHeaderView(const gfx::Rect& frame);
    void resetWithFrame(const gfx::Rect& frame, std::shared_ptr<MNewsFeedItem> item, int32_t cellType,
                        int32_t operationType);
    // The client line after the time; nothing without a text.
    void setTerminal(const std::shared_ptr<KNNCustomRichText>& terminal,
                     const std::shared_ptr<KNNCustomRichLabelDelegate>& delegate);
    void loadMyImage();
    void changeSkin();
    // The time icon of a feed type.
    static std::string_view timeIconForType(int32_t type);

    void setDelegate(std::weak_ptr<MGUserHeaderViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<KNUserHead>& headView() const { return headView_; }
    const std::shared_ptr<KNNTitleControl>& titleCtl() const { return titleCtl_; }
    const std::shared_ptr<KNNTimeLabel>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<ui::ImageView>& vipIcon() const { return vipIcon_; }
    const ui::ButtonPtr& plusButton() const { return plusButton_; }
    bool isLoadHeadImage() const { return isLoadHeadImage_; }

    void touchBeginWithHeaderView(KNCatalogHeaderView& view) override;
    void touchEndWithHeaderView(KNCatalogHeaderView& view, bool isInside) override;
    void touchCancelWithHeaderView(KNCatalogHeaderView& view) override;
    void nameButtonAction(int64_t userId) override;
    void headerClick();

private:
    void build(int32_t operationType);
    void initHeadView();
    void initTitleControl();
    void initTimeLabel();
    void initVipIcon();
    void initPlusButton(int32_t operationType);
    void setTitleCtlProperty();
    void setTimeLabelProperty();
    template <class Call> void tell(Call&& call) {
        if (const auto listener = delegate_.lock()) {
            call(*listener);
        }
    }

    std::weak_ptr<MGUserHeaderViewDelegate> delegate_;
    std::shared_ptr<KNNTitleControl> titleCtl_;
    std::shared_ptr<KNNTimeLabel> timeLabel_;
    std::shared_ptr<KNUserHead> headView_;
    std::shared_ptr<KNCatalogHeaderView> catalogView_;
    ui::ButtonPtr plusButton_;
    std::shared_ptr<MNewsFeedItem> newsFeedItem_;
    bool isLoadHeadImage_ = false;
    std::shared_ptr<KNNCustomRichLabel> terminalButton_;
    int32_t feedCellType_ = 0;
    std::shared_ptr<ui::ImageView> vipIcon_;
    std::shared_ptr<KNNTimeData> timeData_;
    std::shared_ptr<KNNUserHeadUrlRequest> headUrlRequest_;
};
