/*
 * Lets the member tap a photo, pick a friend from a table and leave a named bubble there, to be
 * dragged or deleted. Bubbles lie in the image view and grow with the zoom, so they are sized
 * against it to look the same on screen. A new tag is one shared value, held by its bubble and by
 * selectedItems_: a drag writes the new position into it, and a delete finds it by its pointer.
 * The finish button posts the tags if the photo has its ids, then hands them to the delegate.
 */
#include "KNClasses/Photos/KNTagViewController.h"

#include "KNClasses/Home/HomeRoutes.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPublishPost.h"
#include "core/Picwell/PWImageCache.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Json.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Context.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyframeAnimation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kBubbleInsetRight = 10;
constexpr double kDeleteInset = 9;
constexpr double kFontSize = 14;
constexpr double kPopDuration = 0.3;

gfx::ImagePtr skinImage(std::string_view key) {
    return KCResManager::sharedInstance()->imageForKey(std::string(key));
}

void styleWhiteText(ui::Label& label, double fontSize) {
    label.setBackgroundColor(gfx::Color::clearColor());
    label.setTextColor(gfx::Color::whiteColor());
    label.setFont(gfx::Font::systemFont(fontSize));
    label.setShadowColor(gfx::Color::white(0, 0.3));
    label.setShadowOffset(gfx::Size(0, 2));
}

} // namespace

// --- Bubble

KNTagView::KNTagView(const gfx::Rect& frame) : ui::Button(frame) {}

// Built in two steps, because the weak callbacks that build sets up need a view that a shared_ptr
// already owns.
std::shared_ptr<KNTagView> KNTagView::create(const gfx::Rect& frame) {
    auto view = std::make_shared<KNTagView>(frame);
    view->build();
    return view;
}

void KNTagView::build() {
    bubble_ = ui::ImageView::create();
    bubble_->setContentMode(ui::ContentMode::ScaleToFill);
    addSubview(bubble_);
    nameLabel_ = ui::Label::create();
    styleWhiteText(*nameLabel_, kFontSize);
    nameLabel_->setTextAlignment(gfx::TextAlignment::Center);
    addSubview(nameLabel_);
    addTarget(this, ui::ControlEventTouchUpInside, base::bindWeak(this, [](KNTagView& tag, ui::Control&) {
                  // Only a fixed bubble answers a tap with its name; an editable one is there to
                  // be dragged or deleted.
                  if (!tag.canEdit_) {
                      tag.nameTapped();
                  }
              }));
    changeScale(1);
}

void KNTagView::setData(std::shared_ptr<base::Value> tag, bool canEdit) {
    // The pointer is kept, not a copy of the tag, so the position that the editor writes after a
    // drag is also seen in selectedItems_.
    friendInfo_ = std::move(tag);
    canEdit_ = canEdit;
    nameLabel_->setText(std::string(friendInfo_ ? friendInfo_->find("target_name").asString().value_or("") : ""));
    bubble_->setImage(skinImage(canEdit ? "quanren_background_editable" : "quanren_background_noneditable"));
    // The delete button and the pan recognizer are made once. Setting the data again must not add
    // a second pair, which would report each drag twice.
    if (canEdit && !deleteSelf_) {
        deleteSelf_ = ui::Button::create();
        deleteSelf_->setImage(skinImage("quanren_delete_button_background"));
        deleteSelf_->addTarget(this, ui::ControlEventTouchUpInside,
                               base::bindWeak(this, [](KNTagView& tag, ui::Control&) { tag.deleteTapped(); }));
        addSubview(deleteSelf_);
        pan_ = ui::PanGestureRecognizer::create(
            base::bindWeak(this, [](KNTagView& tag, ui::PanGestureRecognizer& pan) { tag.dragged(pan); }));
        addGestureRecognizer(pan_);
    }
    changeScale(1);
}

// Divides each measure by the zoom, which the scroll view then multiplies back: at zoom 2 the font
// of 14 becomes 7 and the label's width of 74 becomes 37, and both look as they did at zoom 1.
// Only the contents change here; the bubble's own frame is set by the caller. A scale of zero or
// less is ignored, as it cannot be divided by.
void KNTagView::changeScale(double s) {
    if (s <= 0) {
        return;
    }
    bubble_->setFrame(gfx::Rect(0, 0, (kWidth - kBubbleInsetRight) / s, kHeight / s));
    nameLabel_->setFrame(gfx::Rect(6 / s, 10 / s, 74 / s, 35 / s));
    nameLabel_->setFont(gfx::Font::systemFont(kFontSize / s));
    if (deleteSelf_) {
        deleteSelf_->setFrame(gfx::Rect(54 / s, -8 / s, 40 / s, 40 / s));
        const double inset = kDeleteInset / s;
        deleteSelf_->setImageEdgeInsets(gfx::EdgeInsets{inset, inset, inset, inset});
    }
}

void KNTagView::deleteTapped() {
    // The tag leaves the editor's list at once, while the bubble stays in the photo until its fade
    // of 0.3 seconds ends.
    if (const auto delegate = delegate_.lock()) {
        delegate->tagViewWillRemoved(friendInfo_);
    }
    ui::View::animate(kPopDuration, base::bindWeak(this, [](KNTagView& tag) { tag.setAlpha(0); }),
                      base::bindWeak(this, [](KNTagView& tag, bool) { tag.removeFromSuperview(); }));
}

void KNTagView::nameTapped() {
    if (const auto delegate = delegate_.lock(); delegate && friendInfo_) {
        delegate->tagViewNameTapped(*friendInfo_);
    }
}

void KNTagView::dragged(ui::GestureRecognizer& pan) {
    const auto photo = superview();
    if (!photo) {
        return;
    }
    if (pan.state() == ui::GestureRecognizerState::Began) {
        photo->bringSubviewToFront(std::static_pointer_cast<ui::View>(shared_from_this()));
    }
    // The finger's place is read in the photo's own coordinates, so the zoom needs no correction.
    // The centre has to be set before the delegate is told, because the delegate reads the new
    // frame, moves it back inside the photo and stores the position.
    setCenter(pan.locationInView(photo.get()));
    if (const auto delegate = delegate_.lock()) {
        delegate->tagViewDidMoved(*this);
    }
}

// --- Scroll view

std::shared_ptr<KNTagScrollView> KNTagScrollView::create(const gfx::Rect& frame) {
    return std::make_shared<KNTagScrollView>(frame);
}

bool KNTagScrollView::touchesShouldBegin(const ui::TouchSet&, const ui::Event&, ui::View*) {
    return true;
}

bool KNTagScrollView::touchesShouldCancelInContentView(ui::View* view) {
    // Walks up from the touched view to this scroll view. A touch on a view marked kEditableTag,
    // or on something inside it such as the delete button, is not taken away, so the drag moves
    // the bubble and does not scroll the photo.
    for (ui::View* on = view; on && on != this; on = on->superview().get()) {
        if (on->tag() == KNTagView::kEditableTag) {
            return false;
        }
    }
    return true;
}

// --- Name field

std::shared_ptr<KNTextField> KNTextField::create(const gfx::Rect& frame) {
    return std::make_shared<KNTextField>(frame);
}

void KNTextField::setTriangleOffsetX(double x) {
    triangleOffsetX_ = x;
    setNeedsDisplay();
}

// Turns the offset, given in the parent's coordinates, into the field's own. With the field at x =
// 120, an offset of 300 gives 180. An offset of 125 gives 9 and not 5, so that the triangle is not
// cut off at the left edge.
double KNTextField::triangleCenterX() const {
    return std::max(triangleOffsetX_ - frame().x(), 9.0);
}

// The text keeps out of the top 12 points, where drawRect puts the triangle.
gfx::Rect KNTextField::textRectForBounds(const gfx::Rect& bounds) const {
    return gfx::Rect(0, 12, bounds.width(), bounds.height() - 12);
}

gfx::Rect KNTextField::placeholderRectForBounds(const gfx::Rect& bounds) const {
    return gfx::Rect(10, 12, bounds.width() - 10, bounds.height() - 12);
}

gfx::Rect KNTextField::editingRectForBounds(const gfx::Rect& bounds) const {
    return placeholderRectForBounds(bounds);
}

void KNTextField::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    // The background starts below the triangle, or at the top when the skin has no triangle. Both
    // images are drawn before the base class draws, so that they lie under what it adds.
    double triangleHeight = 0;
    if (const auto triangle = skinImage("quanren_text_view_triangle")) {
        const gfx::Size size = triangle->size();
        triangleHeight = size.height;
        context.drawImage(*triangle, gfx::Rect(triangleCenterX() - size.width / 2, 0, size.width, size.height));
    }
    if (const auto background = skinImage("quanren_text_view_bg")) {
        context.drawImage(*background, gfx::Rect(0, triangleHeight, bounds().width(), bounds().height()));
    }
    ui::TextField::drawRect(context, rect);
}

// --- Friend row

KNNTagFriendCell::KNNTagFriendCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, std::string(kIdentifier)) {}

std::shared_ptr<KNNTagFriendCell> KNNTagFriendCell::create() {
    auto cell = std::make_shared<KNNTagFriendCell>();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    if (const auto background = skinImage("quanren_cell_background")) {
        cell->setBackgroundView(ui::ImageView::create(background));
    }
    return cell;
}

void KNNTagFriendCell::setData(const base::Value& info) {
    if (info.isNull()) {
        return;
    }
    info_ = info;
    if (!headView_) {
        headView_ = ui::ImageView::create();
        headView_->setClipsToBounds(true);
        headView_->setContentMode(ui::ContentMode::ScaleAspectFill);
        contentView()->addSubview(headView_);
    }
    // A reused cell still shows the head of its former row, so the picture is replaced here in
    // either case, by the cached one or by the placeholder. Other pictures are left to
    // loadHeadImage, which the editor calls when the table is at rest.
    const std::string url(info.find("head_url").asString().value_or(""));
    const gfx::ImagePtr cached = url.empty() ? nullptr : PWImageCache::sharedImageCache()->imageFromKey(url, false);
    headView_->setImage(cached ? cached : skinImage("main_head_profile"));
    isHeadLoaded_ = cached != nullptr;
    if (!nameLabel_) {
        nameLabel_ = ui::Label::create();
        styleWhiteText(*nameLabel_, kFontSize);
        nameLabel_->setNumberOfLines(1);
        nameLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
        contentView()->addSubview(nameLabel_);
    }
    nameLabel_->setText(std::string(info.find("user_name").asString().value_or("")));
    setNeedsLayout();
}

void KNNTagFriendCell::loadHeadImage() {
    const std::string url(info_.find("head_url").asString().value_or(""));
    if (isHeadLoaded_ || !headView_ || url.empty()) {
        return;
    }
    UIImageViewWebCache::setImageWithURL(headView_, url, skinImage("main_head_profile"));
}

void KNNTagFriendCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    if (headView_) {
        headView_->setFrame(gfx::Rect(2, 0, kHeight, kHeight));
    }
    if (nameLabel_) {
        nameLabel_->setFrame(gfx::Rect(42, 0, bounds().width() - 42, kHeight));
    }
}

// --- Editor

KNTagViewController::~KNTagViewController() = default;

void KNTagViewController::initWithImage(gfx::ImagePtr image, std::optional<KNPhotoItem> item) {
    image_ = std::move(image);
    item_ = std::move(item);
    scale_ = 1;
}

void KNTagViewController::initWithImage(gfx::ImagePtr image, std::optional<KNPhotoItem> item, int32_t visibleLevel) {
    initWithImage(std::move(image), std::move(item));
    visibleLevel_ = visibleLevel;
}

void KNTagViewController::initWithImage(gfx::ImagePtr image, const base::Array& tagList) {
    initWithImage(std::move(image), std::nullopt);
    // Each tag gets a shared value of its own, which its bubble will hold too. The bubbles are not
    // made here but in loadView, when there is an image view to put them in.
    for (const base::Value& tag : tagList) {
        if (tag.isDictionary()) {
            selectedItems_.push_back(std::make_shared<base::Value>(tag));
        }
    }
}

base::Array KNTagViewController::selectedItems() const {
    base::Array tags;
    for (const auto& tag : selectedItems_) {
        tags.push_back(*tag);
    }
    return tags;
}

// Fits the photo to the view's width and centres it when it is shorter than the view. In a view of
// 320 by 568, an image of 640 by 960 is halved to 320 by 480 and starts at y = 44. One of 640 by
// 1920 becomes 960 high and starts at 0, to be scrolled. An image that already has the view's
// width, or has no size, keeps its own size at the origin.
gfx::Rect KNTagViewController::getImageViewFrame() {
    const gfx::Size size = image_ ? image_->size() : gfx::Size();
    const gfx::Rect bounds = view()->bounds();
    const double fit = size.width > 0 && size.height > 0 ? bounds.width() / size.width : 1;
    if (fit == 1) {
        return gfx::Rect(0, 0, size.width, size.height);
    }
    const double height = fit * size.height;
    return gfx::Rect(0, std::max((bounds.height() - height) / 2, 0.0), bounds.width(), height);
}

// Passes the calls of the model and the bubbles on to the editor. The editor owns this object, so
// the pointer back is weak: a strong one would keep both alive for good. A call that comes after
// the editor has gone does nothing.
class KNTagViewController::Listener final : public KNModelDelegate,
                                            public KNTagViewDelegate,
                                            public KNNTagModelProtocol {
public:
    explicit Listener(std::weak_ptr<KNTagViewController> editor) : editor_(std::move(editor)) {}
    void modelDidFinishLoad(KNModel& model) override {
        if (const auto editor = editor_.lock()) {
            editor->modelDidFinishLoad(model);
        }
    }
    void didFailLoadFromCache() override {
        if (const auto editor = editor_.lock()) {
            editor->didFailLoadFromCache();
        }
    }
    void tagViewWillRemoved(const std::shared_ptr<base::Value>& tag) override {
        if (const auto editor = editor_.lock()) {
            editor->tagViewWillRemoved(tag);
        }
    }
    void tagViewDidMoved(KNTagView& tagView) override {
        if (const auto editor = editor_.lock()) {
            editor->tagViewDidMoved(tagView);
        }
    }
    void tagViewNameTapped(const base::Value& tag) override {
        if (const auto editor = editor_.lock()) {
            editor->tagViewNameTapped(tag);
        }
    }

private:
    std::weak_ptr<KNTagViewController> editor_;
};

std::shared_ptr<KNTagViewController::Listener> KNTagViewController::listener() {
    // Made on first use, since shared_from_this does not work in a constructor. The same object is
    // used each time, so that the delegate removed on unload is the one that loadView added.
    if (!listener_) {
        listener_ = std::make_shared<Listener>(std::dynamic_pointer_cast<KNTagViewController>(shared_from_this()));
    }
    return listener_;
}

void KNTagViewController::loadView() {
    KNBaseViewController::loadView();
    const auto self = std::dynamic_pointer_cast<KNTagViewController>(shared_from_this());
    const std::weak_ptr<KNTagViewController> weak = self;
    const gfx::Rect bounds = view()->bounds();
    view()->setBackgroundColor(gfx::Color::blackColor());

    // The tip is shown for the first view only; a view loaded again after an unload comes without
    // it.
    if (!receivedMemeoryWarning_) {
        tip_ = ui::Label::create(gfx::Rect((bounds.width() - 200) / 2, 10, 200, 20));
        styleWhiteText(*tip_, kFontSize);
        tip_->setShadowColor(std::nullopt);
        tip_->setTextAlignment(gfx::TextAlignment::Center);
        tip_->setText(std::string(kHint));
    }

    friendModel_ = KNTagFriendModel::create(KCMainUser::sharedInstance()->userId().value_or(0));
    // The listener is set before a load starts further down, so an answer that comes at once still
    // finds it.
    friendModel_->setTagModelDelegate(listener());
    friendModel_->addDelegate(listener());
    friendModel_->setFriendListType(KNAtFriendsModel::kFriends);

    imageView_ = ui::ImageView::create(getImageViewFrame());
    imageView_->setImage(image_);
    imageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    imageView_->setUserInteractionEnabled(true);

    scrollView_ = KNTagScrollView::create(bounds);
    scrollView_->setBackgroundColor(gfx::Color::blackColor());
    scrollView_->setMinimumZoomScale(1);
    scrollView_->setMaximumZoomScale(kMaximumZoom);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setContentSize(imageView_->frame().size);
    scrollView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    scrollView_->addGestureRecognizer(ui::TapGestureRecognizer::create(
        base::bindWeak(weak, [](KNTagViewController& editor, ui::TapGestureRecognizer& tap) {
            // The view is looked up at the time of the tap, as it is created only later in this
            // method.
            editor.tapAtContentPoint(tap.locationInView(editor.backGroundView_.get()));
        })));
    view()->addSubview(scrollView_);

    textView_ = KNTextField::create(gfx::Rect(0, 40, kFieldWidth, kFieldHeight));
    textView_->setTextColor(gfx::Color::whiteColor());
    textView_->setFont(gfx::Font::systemFont(kFontSize));
    textView_->setPlaceholder(std::string(kPlaceholder));
    textView_->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(self));
    textView_->setHidden(true);
    view()->addSubview(textView_);

    const gfx::ImagePtr finish = skinImage("quanren_finish_normal");
    const gfx::Size finishSize = finish ? finish->size() : gfx::Size(44, 30);
    backButton_ =
        ui::Button::create(gfx::Rect(bounds.width() - finishSize.width - 15, 8, finishSize.width, finishSize.height));
    backButton_->setImage(finish, ui::ControlStateNormal);
    backButton_->setImage(skinImage("quanren_finish_highlighted"), ui::ControlStateHighlighted);
    backButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(weak, [](KNTagViewController& editor, ui::Control&) { editor.backButtonAction(); }));
    view()->addSubview(backButton_);

    tableView_ = ui::TableView::create(gfx::Rect(0, 82, kFieldWidth, kTableHeight));
    tableView_->setRowHeight(KNNTagFriendCell::kHeight);
    tableView_->setBackgroundColor(gfx::Color::clearColor());
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView_->setBounces(false);
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    tableView_->setHidden(true);
    view()->addSubview(tableView_);

    // The zoomed view is at least as large as the screen view, so a short photo keeps its centred
    // place within it. A photo taller than the view sets the size itself.
    const gfx::Rect photo = imageView_->frame();
    backGroundView_ =
        ui::View::create(photo.height() > bounds.height() ? gfx::Rect(0, 0, photo.width(), photo.height())
                                                          : gfx::Rect(0, 0, bounds.width(), bounds.height()));
    backGroundView_->addSubview(imageView_);
    scrollView_->addSubview(backGroundView_);
    if (tip_) {
        view()->addSubview(tip_);
    }

    textObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        ui::kTextFieldTextDidChangeNotification,
        base::bindWeak(weak, [](KNTagViewController& editor, const base::Notification& notice) {
            // The notification is posted for every text field, so changes in other fields are
            // dropped.
            if (notice.object() == editor.textView_) {
                editor.textChanged();
            }
        }));

    // With a photo at level 1, the model is given the photo's owner and goes straight to the
    // server. The other cases try the cache first.
    if (item_ && visibleLevel_ == 1) {
        friendModel_->setOwnerId(item_->userId());
        friendModel_->load(false);
    } else {
        friendModel_->loadCacheData();
    }

    // Tags that came with the photo are drawn as fixed bubbles, before the member's own, so that
    // the editable ones lie above them.
    if (item_ && item_->tagList().isArray() && item_->tagList().size() > 0) {
        std::vector<std::shared_ptr<base::Value>> fixed;
        for (const base::Value& tag : item_->tagList().asArray()) {
            fixed.push_back(std::make_shared<base::Value>(tag));
        }
        drawTags(fixed, false);
    }
    // selectedItems_ outlives the view. After an unload the bubbles are made again from the
    // positions stored in their tags.
    if (!selectedItems_.empty()) {
        drawTags(selectedItems_, true);
    }
}

void KNTagViewController::viewWillAppear(bool animated) {
    KNBaseViewController::viewWillAppear(animated);
    ui::Application::sharedInstance().setStatusBarHidden(true);
}

void KNTagViewController::viewWillDisappear(bool animated) {
    KNBaseViewController::viewWillDisappear(animated);
    ui::Application::sharedInstance().setStatusBarHidden(false);
}

void KNTagViewController::kelvorViewDidUnload() {
    // Lets go of the views and the model but keeps the photo, the tags and the listener, which the
    // next loadView uses again.
    receivedMemeoryWarning_ = true;
    textObserver_ = {};
    if (friendModel_) {
        friendModel_->removeDelegate(listener().get());
    }
    tip_.reset();
    tableView_.reset();
    textView_.reset();
    imageView_.reset();
    scrollView_.reset();
    friendModel_.reset();
    backGroundView_.reset();
    backButton_.reset();
}

// --- Bubbles

void KNTagViewController::drawTags(const std::vector<std::shared_ptr<base::Value>>& tags, bool canEdit) {
    const gfx::Size photo = imageView_->frame().size;
    for (const auto& tag : tags) {
        // A tag without a positive id gets no bubble.
        if (tag->find("target_id").asInt64().value_or(0) <= 0) {
            continue;
        }
        // Positions are thousandths of the photo's size. The left value marks the middle of the
        // bubble and the top value its upper edge. On a photo of 320 by 480, the values 500 and
        // 250 put the middle at x = 160 and the top at y = 120. Half the bubble's width is then
        // taken off to get its left edge.
        const double x =
            photo.width * tag->find("center_left_to_photo").asDouble().value_or(0) / 1000 - KNTagView::kWidth / 2;
        const double y = photo.height * tag->find("center_top_to_photo").asDouble().value_or(0) / 1000;
        auto view = addTagView(tag, gfx::Rect(x, y, KNTagView::kWidth, KNTagView::kHeight), canEdit);
        // The anchor is the middle of the upper edge. scaleTagViews works out each later frame
        // from it.
        view->setOriginPoint(gfx::Point(x + KNTagView::kWidth / (2 * scale()), y));
    }
}

std::shared_ptr<KNTagView> KNTagViewController::addTagView(std::shared_ptr<base::Value> tag, gfx::Rect frame,
                                                           bool canEdit) {
    auto view = KNTagView::create(frame);
    view->setData(std::move(tag), canEdit);
    view->setDelegate(listener());
    // As a child of the image view the bubble has its frame in the photo's coordinates, and it
    // scrolls and zooms along with the photo.
    imageView_->addSubview(view);
    return view;
}

std::vector<std::shared_ptr<KNTagView>> KNTagViewController::tagViews() const {
    std::vector<std::shared_ptr<KNTagView>> views;
    // The image view's children are the only record of the bubbles; after an unload there is no
    // image view and the list is empty.
    if (imageView_) {
        for (const auto& subview : imageView_->subviews()) {
            if (auto tag = std::dynamic_pointer_cast<KNTagView>(subview)) {
                views.push_back(std::move(tag));
            }
        }
    }
    return views;
}

gfx::Rect KNTagViewController::calculateTagFrameWithX(double x, double y) const {
    // The bubble takes kWidth / s of the photo, so it covers less of it the further the photo is
    // zoomed in. The frame is then pushed back inside the photo: if the photo is 320 wide and the
    // bubble 40 at this zoom, an x of 300 becomes 280 and an x of -5 becomes 0.
    const double s = scale();
    const gfx::Rect photo = imageView_->frame();
    const double width = KNTagView::kWidth / s;
    const double height = KNTagView::kHeight / s;
    x = x + width > photo.width() ? photo.width() - width : std::max(x, photo.x());
    y = y + height > photo.height() ? photo.height() - height : std::max(y, 0.0);
    return gfx::Rect(x, y, width, height);
}

std::pair<int32_t, int32_t> KNTagViewController::calculateNewTagPositionWithX(double x, double y) const {
    const gfx::Size photo = imageView_->frame().size;
    // The reverse of the sum in drawTags. It takes the bubble's left and top edge and adds half
    // the width shown at this zoom to reach the middle: on a photo of 320 by 480, a middle at 160
    // gives 500 and a top at 120 gives 250. Fractions are cut off. A photo of no size counts as
    // 320 by 480, which avoids a division by zero.
    double width = std::trunc(photo.width);
    double height = std::trunc(photo.height);
    width = width == 0 ? 320 : width;
    height = height == 0 ? 480 : height;
    const double left = 1000 * (x + KNTagView::kWidth / 2 / scale()) / width;
    const double top = 1000 * y / height;
    return {static_cast<int32_t>(std::trunc(left)), static_cast<int32_t>(std::trunc(top))};
}

void KNTagViewController::scaleTagViews() {
    // Each frame starts from the anchor and not from the present frame. A bubble pushed inwards at
    // a low zoom therefore returns to its place when the photo is zoomed in, and the steps of a
    // long pinch do not add up to a drift.
    for (const auto& tag : tagViews()) {
        tag->setFrame(
            calculateTagFrameWithX(tag->originPoint().x - KNTagView::kWidth / (2 * scale()), tag->originPoint().y));
        tag->changeScale(scale());
    }
}

// --- Naming

void KNTagViewController::tapAtContentPoint(gfx::Point point) {
    if (tip_) {
        tip_->setHidden(true);
    }
    // While the name field is open, a tap on the photo only closes it and places nothing.
    if (isNaming()) {
        reset();
        return;
    }
    pointInscrollView_ = backGroundView_->convertPointTo(point, scrollView_.get());
    const gfx::Point inImage = backGroundView_->convertPointTo(point, imageView_.get());
    // The point converted to the scroll view includes the zoom, but the image view's frame does
    // not, so the zoom is divided out before the two are compared: at zoom 2, the point (300, 200)
    // is tested as (150, 100). A tap beside the photo is ignored.
    const gfx::Point unscaled(pointInscrollView_.x / scrollView_->zoomScale(),
                              pointInscrollView_.y / scrollView_->zoomScale());
    if (!imageView_->frame().contains(unscaled)) {
        return;
    }
    pointInImage_ = inImage;
    // Without its delegate the scroll view has no view to zoom and reports no scrolling, so the
    // photo keeps its scale while a name is chosen. Each way out of naming has to put the delegate
    // back, as reset does.
    scrollView_->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>());
    // Has to run before the next call, which uses the lastContentOffset_ stored by it.
    const double triangleX = moveUpScrollView();
    showTextView(gfx::Point(pointInscrollView_.x - lastContentOffset_.x, pointInscrollView_.y - lastContentOffset_.y),
                 triangleX);
}

double KNTagViewController::moveUpScrollView() {
    lastContentOffset_ = scrollView_->contentOffset();
    // Scrolls the tapped point to 40 points below the top, level with the upper edge of the name
    // field. A tap at content y = 300 gives an offset of 260. For a tap within the first 40 points
    // the offset stays as it is. The old offset is kept for reset to return to.
    const double y = pointInscrollView_.y - 40 > 0 ? pointInscrollView_.y - 40 : lastContentOffset_.y;
    scrollView_->setContentOffset(gfx::Point(lastContentOffset_.x, y), true);
    return pointInscrollView_.x - lastContentOffset_.x;
}

void KNTagViewController::showTextView(gfx::Point tapOnScreen, double triangleX) {
    const double width = view()->bounds().width();
    // The field starts at the tap if it fits to the right of it, and otherwise ends at the view's
    // right edge. If the view is 320 wide and the field 140, a tap at 100 puts the field at 100. A
    // tap at 250 puts it at 180, with the triangle 70 points in, still under the finger. The table
    // below takes the same x.
    const double x = width - tapOnScreen.x > kFieldWidth ? tapOnScreen.x : width - kFieldWidth;
    textView_->setFrame(gfx::Rect(x, 40, kFieldWidth, kFieldHeight));
    textView_->setTriangleOffsetX(triangleX);
    textView_->setHidden(false);
    textView_->becomeFirstResponder();
    tableView_->setFrame(gfx::Rect(x, 82, kFieldWidth, kTableHeight));
    tableView_->setHidden(false);
    tableView_->reloadData();
}

void KNTagViewController::textChanged() {
    const std::string text(textView_->text());
    if (!text.empty()) {
        friendModel_->search(text);
        return;
    }
    // An emptied field ends the search and brings back every row with the member's own on top.
    friendModel_->search(std::nullopt);
    friendModel_->restoreAllRows();
    tableView_->reloadData();
}

bool KNTagViewController::textFieldShouldReturn(ui::TextField&) {
    return true;
}

void KNTagViewController::reset() {
    textView_->resignFirstResponder();
    // Does for the cleared text what textChanged does for an emptied field, so that the next
    // naming starts with all rows. With no text typed the rows need no work.
    if (!textView_->text().empty()) {
        textView_->setText("");
        friendModel_->search(std::nullopt);
        friendModel_->restoreAllRows();
        tableView_->reloadData();
    }
    textView_->setHidden(true);
    scrollView_->setDelegate(std::dynamic_pointer_cast<ui::ScrollViewDelegate>(shared_from_this()));
    // Takes the photo back to where it was before moveUpScrollView.
    scrollView_->setContentOffset(lastContentOffset_, true);
    tableView_->setHidden(true);
}

// --- Table

int KNTagViewController::numberOfRowsInSection(ui::TableView&, int) {
    // After an unload there is no model, and the table counts as empty.
    return friendModel_ ? static_cast<int>(friendModel_->searchData().size()) : 0;
}

ui::TableViewCellPtr KNTagViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KNNTagFriendCell>(
        tableView.dequeueReusableCellWithIdentifier(std::string(KNNTagFriendCell::kIdentifier)));
    if (!cell) {
        cell = KNNTagFriendCell::create();
    }
    const base::Array& rows = friendModel_->searchData();
    if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < rows.size()) {
        cell->setData(rows[static_cast<size_t>(indexPath.row)]);
        // No picture is fetched for rows that pass by in a scroll. When the table stops,
        // loadVisibleHeads fetches those of the rows then in view.
        if (!tableView.isDragging() && !tableView.isDecelerating()) {
            cell->loadHeadImage();
        }
    }
    return cell;
}

std::optional<double> KNTagViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return KNNTagFriendCell::kHeight;
}

void KNTagViewController::loadVisibleHeads() {
    for (const auto& cell : tableView_->visibleCells()) {
        if (const auto row = std::dynamic_pointer_cast<KNNTagFriendCell>(cell)) {
            row->loadHeadImage();
        }
    }
}

void KNTagViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) {
    // The photo's scroll view has the same delegate, so the sender is checked. If the table still
    // glides after the finger lifts, the heads wait for scrollViewDidEndDecelerating.
    if (&scrollView == tableView_.get() && !decelerate) {
        loadVisibleHeads();
    }
}

void KNTagViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    if (&scrollView == tableView_.get()) {
        loadVisibleHeads();
    }
}

void KNTagViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    scrollView_->setDelegate(std::dynamic_pointer_cast<ui::ScrollViewDelegate>(shared_from_this()));
    tableView.deselectRowAtIndexPath(indexPath, false);
    const base::Array& rows = friendModel_->searchData();
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= rows.size()) {
        reset();
        return;
    }
    // This refers into the model's rows, which reset may fill anew, so whatever is needed from the
    // row has to be read before reset is called.
    const base::Value& row = rows[static_cast<size_t>(indexPath.row)];
    const int64_t id = row.find("user_id").asInt64().value_or(0);
    // A friend is tagged once, whether now or already on the server.
    const auto sameFriend = [id](const base::Value& tag) { return tag.find("target_id").asInt64() == id; };
    const bool held =
        std::any_of(selectedItems_.begin(), selectedItems_.end(), [&](const auto& tag) { return sameFriend(*tag); }) ||
        (item_ && item_->tagList().isArray() &&
         std::any_of(item_->tagList().asArray().begin(), item_->tagList().asArray().end(), sameFriend));
    if (!held) {
        auto tag = std::make_shared<base::Value>(
            base::Dictionary{{"target_id", base::Value(id)},
                             {"target_name", base::Value(row.find("user_name").asString().value_or(""))}});
        // The middle of the bubble's upper edge goes to the tapped point, unless that would put
        // part of the bubble outside the photo.
        const gfx::Rect frame =
            calculateTagFrameWithX(pointInImage_.x - KNTagView::kWidth / (2 * scale()), pointInImage_.y);
        // Worked out from the corrected frame and not from the tap, so the stored position matches
        // the bubble on screen.
        const auto [left, top] = calculateNewTagPositionWithX(frame.x(), frame.y());
        tag->set("center_left_to_photo", base::Value(int64_t{left}));
        tag->set("center_top_to_photo", base::Value(int64_t{top}));
        // The bubble and selectedItems_ must hold the same value, not two equal ones: a drag
        // writes into it, and a delete looks for this very pointer.
        auto view = addTagView(tag, frame, true);
        view->setOriginPoint(gfx::Point(frame.x() + frame.width() / 2, frame.y()));
        // The bubble's contents were laid out for zoom 1, while its frame already allows for the
        // present zoom, so the contents have to follow.
        view->changeScale(scale());
        // The mark by which the scroll view leaves a drag to the bubble.
        view->setTag(KNTagView::kEditableTag);
        auto pop = ui::KeyframeAnimation::create("transform.scale");
        pop->setValues({0.5, 1.0});
        pop->setDuration(kPopDuration);
        pop->setAutoreverses(false);
        pop->setRemovedOnCompletion(true);
        pop->setFillMode(ui::FillMode::Forwards);
        view->layer()->addAnimation(pop);
        selectedItems_.push_back(std::move(tag));
    }
    reset();
}

// --- Model

void KNTagViewController::modelDidFinishLoad(KNModel&) {
    // A hidden table can wait, as showTextView reloads it on opening. The row count is checked
    // because an empty table has no first row to scroll to.
    if (tableView_ && !tableView_->isHidden()) {
        tableView_->reloadData();
        if (tableView_->numberOfRowsInSection(0) > 0) {
            tableView_->scrollToRowAtIndexPath(ui::IndexPath::forRow(0, 0), ui::TableViewScrollPosition::Top, false);
        }
    }
}

void KNTagViewController::didFailLoadFromCache() {
    friendModel_->load(false);
}

void KNTagViewController::tagViewWillRemoved(const std::shared_ptr<base::Value>& tag) {
    // Compares pointers and not contents, so only the tag of this bubble goes.
    std::erase(selectedItems_, tag);
}

void KNTagViewController::tagViewDidMoved(KNTagView& tagView) {
    // Runs for each step of a drag, so a bubble pulled past the edge stops there. The new anchor
    // is stored as well, or the next zoom would send the bubble back to where it was before the
    // drag.
    const gfx::Rect frame = calculateTagFrameWithX(tagView.frame().x(), tagView.frame().y());
    tagView.setFrame(frame);
    tagView.setOriginPoint(gfx::Point(frame.x() + frame.width() / 2, frame.y()));
    const auto [left, top] = calculateNewTagPositionWithX(frame.x(), frame.y());
    if (const auto& tag = tagView.friendInfo()) {
        tag->set("center_left_to_photo", base::Value(int64_t{left}));
        tag->set("center_top_to_photo", base::Value(int64_t{top}));
    }
}

void KNTagViewController::tagViewNameTapped(const base::Value& tag) {
    const int64_t id = tag.find("target_id").asInt64().value_or(0);
    // Without an id there is no home page to open.
    if (id == 0) {
        return;
    }
    ui::Application::sharedInstance().setStatusBarHidden(false);
    HomeRoutes::kUserHome.pushFrom(*this,
                                   {id, std::string(tag.find("target_name").asString().value_or("")), std::nullopt});
}

// --- Zoom

std::shared_ptr<ui::View> KNTagViewController::viewForZoomingInScrollView(ui::ScrollView&) {
    // The photo and its bubbles are zoomed as one, which is why the bubbles have to be sized
    // against the zoom.
    return backGroundView_;
}

void KNTagViewController::scrollViewDidZoom(ui::ScrollView& scrollView) {
    // The finish button is off while the zoom changes, and scrollViewDidEndZooming turns it on
    // again.
    backButton_->setEnabled(false);
    scale_ = scrollView.zoomScale();
    // A pinch may go past the limits for a moment before the scroll view springs back. The bubbles
    // are not resized for such a scale; the final one is applied when the zoom ends.
    if (scale_ >= 1 && scale_ <= kMaximumZoom) {
        scaleTagViews();
    }
}

void KNTagViewController::scrollViewDidEndZooming(ui::ScrollView&, ui::View*, double scale) {
    backButton_->setEnabled(true);
    scale_ = scale;
    scaleTagViews();
}

// --- Finishing

void KNTagViewController::backButtonAction() {
    const base::Array tags = selectedItems();
    // Posts only when there is at least one tag and the photo, its owner and its album all have an
    // id. A picture opened without a photo item skips this, and its tags go to the delegate alone.
    if (item_ && !tags.empty() && item_->pid() != 0 && item_->userId() != 0 && item_->albumId() != 0) {
        base::Dictionary params{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                                {"photo_id", base::Value(std::to_string(item_->pid()))},
                                {"owner_id", base::Value(std::to_string(item_->userId()))},
                                {"album_id", base::Value(std::to_string(item_->albumId()))},
                                {"tag_list", base::Value(base::Json::write(base::Value(tags)))}};
        auto post = std::make_shared<KCPublishPost>();
        post->postState()->setItemType(KCPostState::kItemHidden);
        post->publishPostWith(nullptr, params, std::string(kAddTagsMethod));
    }
    // Comes last because the delegate may close the editor. It is told even when the list is
    // empty, so that a caller also learns that the last tag was removed.
    if (const auto delegate = delegate_.lock()) {
        delegate->tagViewControllerDidFinishTagFriend(tags);
    }
}
