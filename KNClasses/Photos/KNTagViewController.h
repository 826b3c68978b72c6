#pragma once
// The people-tag editor: the photo on black, zoomable to twice its size. A tap on the photo opens a small name
// field whose triangle points at the tapped spot, with the friends under it; typing filters them, and choosing
// one pins a bubble with the friend's name there. New bubbles can be dragged and deleted until the finish
// button; tags the photo already has are fixed bubbles that open the person's home when tapped.
//
// Tags are {"target_id", "target_name", "center_left_to_photo", "center_top_to_photo"}: the bubble's horizontal
// centre and its top (the tagged point) in thousandths of the displayed photo. For a photo on the server the
// finish button sends the new tags with "photos/addTags" through the send queue; for a photo not yet uploaded
// they only go back to the delegate.
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNModelDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"
#include "KNClasses/Photos/KNTagFriendModel.h"

#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNPhotoItem.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class KNTagView;

class KNTagViewDelegate {
public:
    virtual ~KNTagViewDelegate() = default;
    virtual void tagViewWillRemoved(const std::shared_ptr<base::Value>& tag) { (void)tag; }
    virtual void tagViewDidMoved(KNTagView& tagView) { (void)tagView; }
    virtual void tagViewNameTapped(const base::Value& tag) { (void)tag; }
};

class KNTagViewControllerDelegate {
public:
    virtual ~KNTagViewControllerDelegate() = default;
    // The tags added while the editor was open (with any it was given), in adding order.
    virtual void tagViewControllerDidFinishTagFriend(const base::Array& tags) { (void)tags; }
};

// One bubble. Its tag is shared with the editor's list, so a drag updates the list.
class KNTagView : public ui::Button {
public:
    static constexpr double kWidth = 90;
    static constexpr double kHeight = 45;
    // Bubbles added by choosing a friend; scrolling never takes a touch that starts on one.
    static constexpr int kEditableTag = 1001;

    static std::shared_ptr<KNTagView> create(const gfx::Rect& frame);
    explicit KNTagView(const gfx::Rect& frame);

    void setData(std::shared_ptr<base::Value> tag, bool canEdit);
    // Divides every measure by the zoom scale, so that the bubble keeps its size on screen; s <= 0 is ignored.
    void changeScale(double s);
    void setDelegate(std::weak_ptr<KNTagViewDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::shared_ptr<base::Value>& friendInfo() const { return friendInfo_; }
    // The tagged point: the bubble's top centre in the photo view.
    gfx::Point originPoint() const { return originPoint_; }
    void setOriginPoint(gfx::Point point) { originPoint_ = point; }
    bool canEdit() const { return canEdit_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Button>& deleteSelf() const { return deleteSelf_; }

    void deleteTapped();
    void nameTapped();

private:
    void build();
    void dragged(ui::GestureRecognizer& pan);

    std::shared_ptr<base::Value> friendInfo_;
    gfx::Point originPoint_;
    bool canEdit_ = false;
    std::weak_ptr<KNTagViewDelegate> delegate_;
    std::shared_ptr<ui::ImageView> bubble_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Button> deleteSelf_;
    std::shared_ptr<ui::GestureRecognizer> pan_;
};

// Touches always reach the photo, and a touch on a movable bubble drags the bubble, not the view.
class KNTagScrollView : public ui::ScrollView {
public:
    static std::shared_ptr<KNTagScrollView> create(const gfx::Rect& frame);
    explicit KNTagScrollView(const gfx::Rect& frame) : ui::ScrollView(frame) {}
    bool touchesShouldBegin(const ui::TouchSet& touches, const ui::Event& event, ui::View* contentView) override;
    bool touchesShouldCancelInContentView(ui::View* view) override;
};

// The name field, drawn under a triangle that points at the tapped spot.
class KNTextField : public ui::TextField {
public:
    static std::shared_ptr<KNTextField> create(const gfx::Rect& frame);
    explicit KNTextField(const gfx::Rect& frame) : ui::TextField(frame) {}

    double triangleOffsetX() const { return triangleOffsetX_; }
    void setTriangleOffsetX(double x);
    // The triangle's centre in the field's own coordinates: never closer than 9 to its left edge.
    double triangleCenterX() const;

    gfx::Rect textRectForBounds(const gfx::Rect& bounds) const override;
    gfx::Rect placeholderRectForBounds(const gfx::Rect& bounds) const override;
    gfx::Rect editingRectForBounds(const gfx::Rect& bounds) const override;
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

private:
    double triangleOffsetX_ = 0;
};

// One friend row: head and name, 32 high.
class KNNTagFriendCell : public ui::TableViewCell {
public:
    static constexpr std::string_view kIdentifier = "KNNTagFriendCell";
    static constexpr double kHeight = 32;

    static std::shared_ptr<KNNTagFriendCell> create();
    KNNTagFriendCell();

    void setData(const base::Value& info);
    // Downloads the head unless the image cache had it.
    void loadHeadImage();
    const base::Value& info() const { return info_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    bool isHeadLoaded() const { return isHeadLoaded_; }
    void layoutSubviews() override;

private:
    base::Value info_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::ImageView> headView_;
    bool isHeadLoaded_ = false;
};

// The table's delegate is the scroll views' delegate too: the photo's zoom and the friend rows' heads.
class KNTagViewController : public KNBaseViewController,
                            public ui::TextFieldDelegate,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate {
public:
    static constexpr std::string_view kAddTagsMethod = "photos/addTags";
    static constexpr std::string_view kHint = "轻触可圈人";
    static constexpr std::string_view kPlaceholder = "这是谁?";
    static constexpr double kFieldWidth = 210;
    static constexpr double kFieldHeight = 42;
    static constexpr double kTableHeight = 96;
    static constexpr double kMaximumZoom = 2;

    KNTagViewController() = default;
    ~KNTagViewController() override;

    void initWithImage(gfx::ImagePtr image, std::optional<KNPhotoItem> item);
    // A server photo in an album of that visibility: 1 offers the friends shared with the photo's owner.
    void initWithImage(gfx::ImagePtr image, std::optional<KNPhotoItem> item, int32_t visibleLevel);
    // A photo not yet uploaded, with the tags it had: they come back as movable bubbles.
    void initWithImage(gfx::ImagePtr image, const base::Array& tagList);
    void setDelegate(std::weak_ptr<KNTagViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void kelvorViewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override {
        return orientation == ui::InterfaceOrientation::Portrait;
    }

    // --- Geometry, in the photo view's coordinates
    // The photo fitted to the view's width and centred, or at its own size when it fits exactly.
    gfx::Rect getImageViewFrame();
    // The bubble's frame for a wanted top-left corner, kept inside the photo at the current zoom.
    gfx::Rect calculateTagFrameWithX(double x, double y) const;
    // {"center_left_to_photo", "center_top_to_photo"} of a bubble whose frame starts at (x, y).
    std::pair<int32_t, int32_t> calculateNewTagPositionWithX(double x, double y) const;

    // --- Actions
    // A tap at a point of the scroll view's content.
    void tapAtContentPoint(gfx::Point point);
    void textChanged();
    void backButtonAction();
    void reset();

    // --- State
    base::Array selectedItems() const;
    double scale() const { return scale_ > 0 ? scale_ : 1; }
    bool isNaming() const { return textView_ && !textView_->isHidden(); }
    const std::shared_ptr<KNTagFriendModel>& friendModel() const { return friendModel_; }
    const std::shared_ptr<KNTagScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<KNTextField>& textView() const { return textView_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::Label>& tip() const { return tip_; }
    const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }
    std::vector<std::shared_ptr<KNTagView>> tagViews() const;

    // --- ScrollViewDelegate
    std::shared_ptr<ui::View> viewForZoomingInScrollView(ui::ScrollView& scrollView) override;
    void scrollViewDidZoom(ui::ScrollView& scrollView) override;
    void scrollViewDidEndZooming(ui::ScrollView& scrollView, ui::View* view, double scale) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    // --- TextFieldDelegate
    bool textFieldShouldReturn(ui::TextField& textField) override;

    // --- Table
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // --- Model and bubbles (their news comes through the editor's listener)
    void modelDidFinishLoad(KNModel& model);
    void didFailLoadFromCache();
    void tagViewWillRemoved(const std::shared_ptr<base::Value>& tag);
    void tagViewDidMoved(KNTagView& tagView);
    void tagViewNameTapped(const base::Value& tag);

private:
    // Hears the friend list and the bubbles for the editor, which it holds weakly.
    class Listener;
    std::shared_ptr<Listener> listener();
    void drawTags(const std::vector<std::shared_ptr<base::Value>>& tags, bool canEdit);
    std::shared_ptr<KNTagView> addTagView(std::shared_ptr<base::Value> tag, gfx::Rect frame, bool canEdit);
    void scaleTagViews();
    double moveUpScrollView();
    void showTextView(gfx::Point tapOnScreen, double triangleX);
    void loadVisibleHeads();
    void setNaming(bool naming);

    gfx::ImagePtr image_;
    std::optional<KNPhotoItem> item_;
    int32_t visibleLevel_ = 0;
    double scale_ = 1;
    bool receivedMemeoryWarning_ = false;
    std::vector<std::shared_ptr<base::Value>> selectedItems_;
    gfx::Point pointInImage_;
    gfx::Point pointInscrollView_;
    gfx::Point lastContentOffset_;
    std::weak_ptr<KNTagViewControllerDelegate> delegate_;

    std::shared_ptr<KNTagScrollView> scrollView_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<KNTagFriendModel> friendModel_;
    std::shared_ptr<ui::Label> tip_;
    std::shared_ptr<ui::View> backGroundView_;
    std::shared_ptr<ui::Button> backButton_;
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<KNTextField> textView_;
    base::ObserverToken textObserver_;
    std::shared_ptr<Listener> listener_;
};
