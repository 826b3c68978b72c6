#pragma once
// The cell every feed cell descends from, and the factory of feed cells. Screens that list feeds make and
// measure their rows only through cellWithObject, cellIdentifier and cellHeight, which follow the one type
// table (KNNNewsFeedCellTable); the kind cells register under their class names where they are defined, so
// this library never links them. A type whose class is not registered shows the base cell, 44 high.
//
// The base keeps the item, builds the header (KNNNewsFeedCellTitleControl), shows the more button for a
// non-zero operation mask and prepares the separator; kind cells lay out their content after it. Every tap
// reaches the screen as a numbered action (NewsFeedTableCellDelegate).
//
// Main thread only.

#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCellTable.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCellTitleControl.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedImageRules.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedUserOperationView.h"
#include "KNClasses/Floors/NewsFeedCell/NewsFeedTableCellDelegate.h"

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"
#include "KNClasses/Floors/RichText/KNNCustomRichLabel.h"
#include "KNClasses/Floors/Shell/Screens/KNLoadMyImage.h"
#include "KNClasses/Floors/Shell/Screens/KNSkinRegistration.h"

#include "core/Skin/KCResChangeSkinProtocol.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class KNNNewsFeedCell;

// A kind cell as the factory knows it.
struct KNNFeedCellClass {
    std::function<std::shared_ptr<KNNNewsFeedCell>(const std::string& identifier)> make;
    std::function<float(ui::TableView* table, const KNNNewsFeedItemPtr& item, int32_t cellType)> height;
};

// What the cell's parts report (its header and names, its rich texts, its like, share and comment buttons),
// handed to the cell while it lives.
class KNNFeedCellTaps final : public CellTitleControlDelegate,
                              public KNNTitleControlDelegate,
                              public KNNCustomRichLabelDelegate,
                              public KNNNewsFeedUserOperationDelegate {
public:
    explicit KNNFeedCellTaps(std::weak_ptr<KNNNewsFeedCell> cell) : cell_(std::move(cell)) {}
    void headClicked() override;
    void nameClicked(int64_t userId) override;
    void terminalClicked() override;
    void vipIconTap() override;
    void nameButtonAction(int64_t userId) override;
    void attributedLabelAtAction(const std::shared_ptr<KCUser>& user) override;
    void attributedLabelLinkAction(const std::string& url) override;
    void attributedLabelAction(int32_t actionType) override;
    void praiseButtonPraiseAction() override;
    void praiseButtonCancelPraiseAction() override;
    void shareButtonClickAction() override;
    void commentButtonAction() override;

private:
    std::weak_ptr<KNNNewsFeedCell> cell_;
};

// The shown item's changes, handed to the cell while it lives.
class KNNFeedCellItemListener final : public KNNNewsFeedItemDelegate {
public:
    explicit KNNFeedCellItemListener(std::weak_ptr<KNNNewsFeedCell> cell) : cell_(std::move(cell)) {}
    void newsFeedItemDataChanged(KNNNewsFeedItemBase& item) override;

private:
    std::weak_ptr<KNNNewsFeedCell> cell_;
};

class KNNNewsFeedCell : public ui::TableViewCell,
                        public KNNNewsFeedImageRules,
                        public KNLoadMyImage,
                        public KCResChangeSkinProtocol {
public:
    static constexpr float kBaseCellHeight = 44.0f;
    static constexpr int64_t kMerchantNameId = -99;

    // --- The factory
    // A later registration of a name replaces the earlier one.
    static void registerCellClass(std::string_view className, KNNFeedCellClass cellClass);
    static void unregisterCellClass(std::string_view className);
    // The row of the type table for the item.
    static KNNFeedCellKind cellKindFor(const KNNNewsFeedItemBase& item);
    // Nothing for no item.
    static std::shared_ptr<KNNNewsFeedCell> cellWithObject(const KNNFeedItemPtr& item, int32_t cellType,
                                                           const std::string& identifier);
    static std::optional<std::string> cellIdentifier(const KNNFeedItemPtr& item);
    // 0 for no item; 44 for the base cell and for a kind whose class is not registered.
    static float cellHeight(ui::TableView* table, const KNNFeedItemPtr& item, int32_t cellType);

    // Made through cellWithObject or a kind cell's own make (which calls setUp()).
    explicit KNNNewsFeedCell(const std::string& reuseIdentifier);
    ~KNNNewsFeedCell() override;
    // Registers for skin changes once the cell is owned.
    void setUp();

    // --- What screens call; kind cells override and call the base first.
    virtual void setObject(const KNNFeedItemPtr& item);
    virtual void setUserHomeObject(const KNNFeedItemPtr& item) { (void)item; }
    // Also called by the list when it comes to rest, for every row on screen.
    void loadMyImage() override;
    virtual void cancelLoadMyImage();
    virtual void refreshObject();
    virtual void cellDidSelected();
    virtual void photoLayerDidClick(int32_t index) { (void)index; }
    int32_t getNewsFeedType() const { return newsFeedItem_ ? newsFeedItem_->type() : 0; }

    void setSelected(bool selected, bool animated) override;
    void setHighlighted(bool highlighted, bool animated) override;
    void prepareForReuse() override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

    void changeSkinAction(KCResManager& manager) override;
    SkinFollowUp skinFollowUp() const override { return SkinFollowUp::Layout; }
    virtual void newsFeedItemDataChanged(KNNNewsFeedItemBase& item) { (void)item; }

    // --- Reports of the parts, through the cell's listener (taps())
    void headClicked() { headerClickAction(); }
    void nameClicked(int64_t userId) { nameButtonAction(userId); }
    void terminalClicked() { report(KNNFeedActionCode::Terminal); }
    void vipIconTap() { report(KNNFeedActionCode::VipIcon); }
    void nameButtonAction(int64_t userId);
    void headerClickAction();
    void praiseButtonPraiseAction() { report(KNNFeedActionCode::Like); }
    void praiseButtonCancelPraiseAction() { report(KNNFeedActionCode::CancelLike); }
    virtual void shareButtonClickAction() {}
    virtual void commentButtonAction() {}
    virtual void attributedLabelAtAction(const std::shared_ptr<KCUser>& user);
    virtual void attributedLabelLinkAction(const std::string& url);
    virtual void attributedLabelAction(int32_t actionType);
    void popButtonAction();
    // The listener the cell's parts report to; the cell's own parts and the kind cells' labels take it.
    const std::shared_ptr<KNNFeedCellTaps>& taps();

    // --- Fields
    int32_t newsFeedCellType() const { return newsFeedCellType_; }
    void setNewsFeedCellType(int32_t type) { newsFeedCellType_ = type; }
    bool displaySeparateLine() const { return displaySeparateLine_; }
    void setDisplaySeparateLine(bool display) { displaySeparateLine_ = display; }
    bool isOriginal() const { return isOriginal_; }
    void setIsOriginal(bool original) { isOriginal_ = original; }
    const ui::ImageViewPtr& separateLineIconView() const { return separateLineIconView_; }
    const ui::ButtonPtr& plusButton() const { return plusButton_; }
    const KNNFeedItemPtr& newsFeedItem() const { return newsFeedItem_; }
    std::shared_ptr<NewsFeedTableCellDelegate> newsFeedTableCellDelegate() const { return delegate_.lock(); }
    void setNewsFeedTableCellDelegate(const std::shared_ptr<NewsFeedTableCellDelegate>& delegate) {
        delegate_ = delegate;
    }
    bool attributeElementClicked() const { return attributeElementClicked_; }
    void setAttributeElementClicked(bool clicked) { attributeElementClicked_ = clicked; }
    bool isRefrash() const { return isRefrash_; }
    void setIsRefrash(bool refreshed) { isRefrash_ = refreshed; }
    bool isTouchesEnabled() const { return isTouchesEnabled_; }
    void setTouchesEnabled(bool enabled) { isTouchesEnabled_ = enabled; }
    bool isLoadImage() const { return isLoadImage_; }
    void setIsLoadImage(bool load) { isLoadImage_ = load; }
    const std::shared_ptr<KNNNewsFeedCellTitleControl>& cellTitleControl() const { return cellTitleControl_; }
    int32_t operationType() const { return operationType_; }

    // The promotion tracking address of a click on a merchant's link; none without the tracking base
    // ("ss_click_url"), which would give no usable address.
    static std::optional<std::string> checkInTrackingAddress(const base::Value& para, std::string_view link,
                                                             int32_t actionType, int32_t nc);

protected:
    // An action with the item, when the screen listens.
    void report(KNNFeedActionCode code);
    // The merchant promotion of a check-in item ("ss_click_url", "user_url"); the check-in cells answer it.
    virtual const base::Value* checkInPara() const { return nullptr; }
    // The tracking request of a check-in's merchant link, when the item carries one.
    void checkInClickReport(int32_t actionType);

private:
    int32_t newsFeedCellType_ = 2;
    bool displaySeparateLine_ = true;
    bool isOriginal_ = true;
    ui::ImageViewPtr separateLineIconView_;
    ui::ButtonPtr plusButton_;
    KNNFeedItemPtr newsFeedItem_;
    std::weak_ptr<NewsFeedTableCellDelegate> delegate_;
    bool attributeElementClicked_ = false;
    bool isRefrash_ = false;
    bool isTouchesEnabled_ = true;
    bool isLoadImage_ = false;
    std::shared_ptr<KNNNewsFeedCellTitleControl> cellTitleControl_;
    int32_t operationType_ = 0;
    KNSkinRegistration skinRegistration_;
    std::shared_ptr<KNNFeedCellTaps> taps_;
    std::shared_ptr<KNNFeedCellItemListener> itemListener_;
};
