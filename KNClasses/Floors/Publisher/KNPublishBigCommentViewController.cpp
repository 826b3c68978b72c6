/*
 * Runs a text editor with a bottom bar, inline friend suggestions and one photo, and offers the
 * sending steps that derived editors combine. The views are built in the constructor but get their
 * delegates and keyboard observers in viewDidLoad, when the editor has an owner. Typing, inserted
 * text and chosen mentions all meet in cursorPosition_, which counts UTF-16 units and has to
 * follow each change of the text. Keyboard notices lead to one layout method that places text, bar
 * and panel. Closing goes through the parent, provided it is a publisher container.
 */
#include "KNClasses/Floors/Publisher/KNPublishBigCommentViewController.h"

#include "platform/base/Json.h"

#include "KNClasses/Floors/Lists/KNPublisherAccessoryBar.h"
#include "KNClasses/Floors/Publisher/KNPublisherContainer.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/ImageProperties.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Keyboard.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kStatusBarHeight = 20;
// Also the height laid out for when no keyboard is up: keyboardWillHide passes it to keep the room
// for the bottom bar's panel.
constexpr double kKeyboardHeight = 216;

// The text view's ranges and cursorPosition_ count UTF-16 units, so lengths are measured the same
// way: an emoji outside the basic plane counts 2, although it takes 4 bytes in UTF-8.
int32_t utf16Count(std::string_view text) {
    return static_cast<int32_t>(base::text::utf16Length(text));
}

} // namespace

// Passes alert answers and chosen mentions on to an editor it holds weakly. Once the editor is
// gone, the alert calls return false and a mention is dropped.
class KNPublishBigCommentViewController::Listener final : public KVAlertViewDelegate,
                                                          public KNFastAtFriendViewDelegate {
public:
    explicit Listener(std::weak_ptr<KNPublishBigCommentViewController> editor) : editor_(std::move(editor)) {}
    bool commonAlertViewCancel(KVAlertView& alert) override {
        const auto editor = editor_.lock();
        return editor ? editor->commonAlertViewCancel(alert) : false;
    }
    bool commonAlertViewDone(KVAlertView& alert) override {
        const auto editor = editor_.lock();
        return editor ? editor->commonAlertViewDone(alert) : false;
    }
    void didSelectUser(const std::string& mention) override {
        if (const auto editor = editor_.lock()) {
            editor->didSelectUser(mention);
        }
    }

private:
    std::weak_ptr<KNPublishBigCommentViewController> editor_;
};

// Made on first use, because shared_from_this does not work until the editor is owned. The editor
// keeps the listener in listener_, since the alert is given a weak pointer that would expire at
// once without an owner.
std::shared_ptr<KNPublishBigCommentViewController::Listener> KNPublishBigCommentViewController::listener() {
    if (!listener_) {
        listener_ = std::make_shared<Listener>(
            std::dynamic_pointer_cast<KNPublishBigCommentViewController>(shared_from_this()));
    }
    return listener_;
}

std::shared_ptr<KVAlertViewDelegate> KNPublishBigCommentViewController::alertListener() {
    return listener();
}

KNPublishBigCommentViewController::KNPublishBigCommentViewController() {
    build();
}

// An alert may outlast the editor, so it is cut off from its delegate first.
KNPublishBigCommentViewController::~KNPublishBigCommentViewController() {
    if (alertView_) {
        alertView_->setDelegate({});
    }
}

// Runs from the constructor, so nothing here may call shared_from_this; the delegates wait for
// viewDidLoad.
void KNPublishBigCommentViewController::build() {
    const gfx::Size screen = gfx::Screen::size();
    auto skin = KCResManager::sharedInstance();
    bottombar_ = KNPublisherBottomBar::create();
    photo_ = ui::Button::create(gfx::Rect(16, 0, kPhotoButtonSize.width, kPhotoButtonSize.height));
    publishPost_ = std::make_shared<KCPublishPost>();

    // What is left of the screen under the status bar and above the keyboard and the two rows. A
    // screen of 568 gives 568 - 20 - 216 - 43 - 32 = 257.
    contentView_ = ui::TextView::create(
        gfx::Rect(0, 0, screen.width, std::trunc(screen.height - kStatusBarHeight - kKeyboardHeight - 43 - 32)));
    contentView_->setDataDetectorTypes(ui::DataDetectorTypeAddress);
    if (auto font = skin->fontForKey("14WhiteTextView")) {
        contentView_->setFont(*font);
    }
    if (auto colour = skin->colorForKey("45PublisherBlogBody")) {
        contentView_->setTextColor(*colour);
    }
    contentView_->setBackgroundColor(skin->colorForKey("44bPublisherTextViewBG").value_or(gfx::Color::whiteColor()));
    bottombar_->infoBgView()->setBackgroundColor(
        skin->colorForKey("44bPublisherTextViewBG").value_or(gfx::Color::whiteColor()));

    // The height of 150 is a starting value; layoutForKeyboard sets another one as soon as the
    // keyboard moves.
    fasrAtview_ = KNFastAtFriendView::create(gfx::Rect(0, 60, screen.width, 150));
    fasrAtview_->setBackgroundColor(gfx::Color::white(0.96));
    if (const auto shadowImage = skin->imageForKey("fast_at_shadow")) {
        const double h = shadowImage->size().height;
        // Centred on the list's top edge: a shadow 10 high runs from -5 to 5, half of it above the
        // list.
        auto shadow = ui::ImageView::create(gfx::Rect(0, -h / 2, screen.width, h));
        shadow->setImage(shadowImage);
        fasrAtview_->addSubview(shadow);
    }

    // A child of the text view, so the placeholder scrolls with the text and needs no layout of
    // its own.
    defaultInfo_ = ui::Label::create(gfx::Rect(10, 0, screen.width - 20, 30));
    defaultInfo_->setTextAlignment(gfx::TextAlignment::Left);
    defaultInfo_->setBackgroundColor(gfx::Color::clearColor());
    skin->setLabel(defaultInfo_.get(), "13WhiteTextViewPlaceholder");
    contentView_->addSubview(defaultInfo_);
}

void KNPublishBigCommentViewController::loadView() {
    KNBaseViewController::loadView();
    view()->addSubview(contentView_);
    fasrAtview_->setParentview(view());
    bottombar_->setFrame(gfx::Rect(0, contentView_->frame().height(), gfx::Screen::size().width, kBottomBarHeight));
}

void KNPublishBigCommentViewController::viewDidLoad() {
    KNBaseViewController::viewDidLoad();
    // Text view and bars hold the editor weakly; it is owned by its container by now.
    auto self = std::dynamic_pointer_cast<KNPublishBigCommentViewController>(shared_from_this());
    contentView_->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(self));
    bottombar_->setBtnDelegate(std::static_pointer_cast<KNPublisherBottomBtnDelegate>(self));
    fasrAtview_->setDeldgate(listener());
    std::weak_ptr<KNPublishBigCommentViewController> weak = self;
    view()->addSubview(bottombar_);
    view()->setBackgroundColor(gfx::Color::white(0.96));
    auto& center = base::NotificationCenter::defaultCenter();
    keyboardShow_ = center.addObserver(
        ui::kKeyboardWillShowNotification,
        base::bindWeak(weak, [](KNPublishBigCommentViewController& editor, const base::Notification& notice) {
            editor.keyboardWillShow(notice);
        }));
    keyboardHide_ = center.addObserver(
        ui::kKeyboardWillHideNotification,
        base::bindWeak(weak, [](KNPublishBigCommentViewController& editor, const base::Notification& notice) {
            editor.keyboardWillHide(notice);
        }));
    // Text may have been set before the view was loaded, so the placeholder is brought in line
    // before the keyboard comes up.
    updatePlaceholder();
    contentView_->becomeFirstResponder();
}

// Emptying the tokens gives up the observers that viewDidLoad registered; loading the view again
// registers new ones.
void KNPublishBigCommentViewController::kelvorViewDidUnload() {
    keyboardShow_ = {};
    keyboardHide_ = {};
    KNBaseViewController::kelvorViewDidUnload();
}

void KNPublishBigCommentViewController::setParentControl(const std::shared_ptr<ui::ViewController>& parent) {
    parentControl_ = parent;
    bottombar_->setParentViewController(parent);
}

// A parent of another kind, or one that is gone, counts as type 0.
int32_t KNPublishBigCommentViewController::containerPublishType() const {
    const auto container = std::dynamic_pointer_cast<KNPublisherContainer>(parentControl_.lock());
    return container ? container->publishType() : 0;
}

void KNPublishBigCommentViewController::publishPostWith(const gfx::ImagePtr& image,
                                                        const std::optional<base::Dictionary>& params,
                                                        std::string_view method) {
    publishPost_->publishPostWith(image, params, method);
}

// True for "\n\n", false for the empty text and for "\n " with its space.
bool KNPublishBigCommentViewController::checkReturnOnly(std::string_view text) {
    return !text.empty() && text.find_first_not_of('\n') == std::string_view::npos;
}

// The cursor goes to the start, so what the member types stands before the link. Count and
// placeholder are set here because the text does not come from typing.
void KNPublishBigCommentViewController::setShareLink(const std::string& text) {
    contentView_->setText(text);
    bottombar_->setCurrentTextCount(utf16Count(text));
    contentView_->setSelectedRange({0, 0});
    updatePlaceholder();
}

void KNPublishBigCommentViewController::updatePlaceholder() {
    defaultInfo_->setHidden(!contentView_->text().empty());
}

// --- Keyboard

void KNPublishBigCommentViewController::layoutForKeyboard(double keyboardHeight) {
    // Before the view is loaded there are no bounds to divide, and asking for the view could load
    // it.
    if (!isViewLoaded()) {
        return;
    }
    const double height = view()->bounds().height();
    gfx::Rect suggestions = fasrAtview_->frame();
    // The list starts at 60 and reaches down to the keyboard. kKeyboardHeight is read as no
    // keyboard, so the list then runs to the view's bottom: a view of 548 gives 488, while a
    // keyboard of 252 gives 236.
    fasrAtview_->setFrame(gfx::Rect(suggestions.x(), suggestions.y(), suggestions.width(),
                                    height - 60 - (keyboardHeight == kKeyboardHeight ? 0 : keyboardHeight)));
    // The text takes what the keyboard and the bar leave, and the bar starts where the text ends,
    // which relies on the text view starting at 0. With a view of 548, a keyboard of 252 and a bar
    // of 43, the text is 253 high and the bar ends at 296, where the panel begins.
    const double textHeight = height - keyboardHeight - bottombar_->frame().height();
    gfx::Rect text = contentView_->frame();
    contentView_->setFrame(gfx::Rect(text.x(), text.y(), text.width(), textHeight));
    gfx::Rect bar = bottombar_->frame();
    bottombar_->setFrame(gfx::Rect(bar.x(), textHeight, bar.width(), bar.height()));
    gfx::Rect panel = bottombar_->bottomExtView()->frame();
    bottombar_->bottomExtView()->setFrame(
        gfx::Rect(panel.x(), std::trunc(height - keyboardHeight), panel.width(), panel.height()));
}

void KNPublishBigCommentViewController::keyboardWillShow(const base::Notification& notice) {
    const gfx::Rect end = ui::Keyboard::rectForKey(notice.userInfo(), ui::kKeyboardFrameEndUserInfoKey);
    const double duration = notice.userInfo().find(ui::kKeyboardAnimationDurationUserInfoKey).asDouble().value_or(0);
    std::weak_ptr<KNPublishBigCommentViewController> weak =
        std::dynamic_pointer_cast<KNPublishBigCommentViewController>(shared_from_this());
    ui::View::animate(duration, base::bindWeak(weak, [height = end.height()](KNPublishBigCommentViewController& self) {
                          self.layoutForKeyboard(height);
                      }));
    // The keyboard takes the panels' place: they close, the check box keeps its state.
    const bool checked = bottombar_->getCheckState();
    // This clears the check box along with the panels, which is why its state is read before and
    // put back after.
    bottombar_->resetAllState();
    if (checked) {
        bottombar_->setCheckState(true);
    }
}

void KNPublishBigCommentViewController::keyboardWillHide(const base::Notification& notice) {
    const double duration = notice.userInfo().find(ui::kKeyboardAnimationDurationUserInfoKey).asDouble().value_or(0);
    std::weak_ptr<KNPublishBigCommentViewController> weak =
        std::dynamic_pointer_cast<KNPublishBigCommentViewController>(shared_from_this());
    // The bar does not drop to the bottom of the view: it stays above a panel-sized gap, so a
    // panel can take the keyboard's place without a jump.
    ui::View::animate(duration, [weak] {
        if (const auto self = weak.lock()) {
            self->layoutForKeyboard(kKeyboardHeight);
        }
    });
}

// --- Bottom bar

void KNPublishBigCommentViewController::publisherBottomButtonClick(ui::Button& button, int code) {
    // A focused panel needs the keyboard's room, so this test comes before the button codes and
    // wins over them.
    if (bottombar_->expressionButtonFocus() || bottombar_->photoButtonFocus()) {
        contentView_->resignFirstResponder();
    } else if (bottombar_->isGoToAtFriends()) {
        // The friends screen is on its way; atFriendFinished deals with the keyboard when it opens
        // and when it goes.
        return;
    } else if (code == KNPublisherBottomBar::kPhoto) {
        button.isSelected() ? contentView_->resignFirstResponder() : contentView_->becomeFirstResponder();
    } else if (code == KNPublisherBottomBar::kAt) {
        contentView_->resignFirstResponder();
    } else {
        contentView_->becomeFirstResponder();
    }
}

void KNPublishBigCommentViewController::onUpdateText(const std::string& text, int kind) {
    (void)kind;
    const std::string& current = contentView_->text();
    const int32_t length = utf16Count(current);
    // The text may have become shorter since the cursor was stored, and a position past the end
    // must not be used to split it.
    if (cursorPosition_ > length) {
        cursorPosition_ = length;
    }
    // Inserts at the cursor, not at the end: "ab" with the cursor at 1 and "x" added becomes
    // "axb", and the cursor moves to 2.
    const std::string updated = base::text::substringUtf16(current, 0, static_cast<size_t>(cursorPosition_)) + text +
                                base::text::substringUtf16(current, static_cast<size_t>(cursorPosition_));
    cursorPosition_ += utf16Count(text);
    contentView_->setText(updated);
    bottombar_->setCurrentTextCount(utf16Count(updated));
    updatePlaceholder();
    contentView_->setSelectedRange({static_cast<size_t>(cursorPosition_), 0});
}

bool KNPublishBigCommentViewController::atFriendFinished(const base::Value* list, bool dismissed) {
    // Touches are blocked while the friends screen is up and allowed again once it is dismissed.
    view()->setUserInteractionEnabled(dismissed);
    if (dismissed) {
        // Taking the keyboard back can report a selection that is not the member's doing. That one
        // report is ignored, so the chosen names go in where the cursor was before the friends
        // screen.
        skipNextSelection_ = true;
        atFriendsInfo_ = list ? *list : base::Value();
        contentView_->becomeFirstResponder();
    } else {
        contentView_->resignFirstResponder();
    }
    return false;
}

// --- Text view

void KNPublishBigCommentViewController::textViewDidChange(ui::TextView& textView) {
    // The cursor has to be stored first, because isShowAtFastview looks for the mention just
    // before it.
    cursorPosition_ = static_cast<int32_t>(textView.selectedRange().location);
    bottombar_->setCurrentTextCount(utf16Count(textView.text()));
    isShowAtFastview(textView.text());
    updatePlaceholder();
}

// --- Inline mentions

double KNPublishBigCommentViewController::suggestionOverlap() const {
    // The room the text view gives up when the list opens and gets back when it closes.
    return fasrAtview_->frame().height() - bottombar_->frame().height();
}

void KNPublishBigCommentViewController::resizeTextView(double delta) {
    gfx::Rect text = contentView_->frame();
    contentView_->setFrame(gfx::Rect(text.x(), text.y(), text.width(), text.height() + delta));
    // Scrolls to the end of the text after the change: a content of 300 in a view of 200 is offset
    // by 100, and content that fits goes to 0.
    const double contentHeight = contentView_->contentSize().height;
    const double viewHeight = contentView_->frame().height();
    contentView_->setContentOffset(gfx::Point(0, contentHeight > viewHeight ? contentHeight - viewHeight : 0), true);
}

void KNPublishBigCommentViewController::isShowAtFastview(const std::string& text) {
    const auto p = static_cast<size_t>(std::max(cursorPosition_, 0));
    const std::u16string units = base::text::toUtf16(text);
    // A cursor before the first unit or past the end, as with a stale position, leaves no text in
    // front of it to search, so the list and its flags are left alone.
    if (text.empty() || !bottombar_->atButtonEnable() || cursorPosition_ < 1 || p > units.size()) {
        return;
    }
    // Looks back 8 units at the furthest, so a mention is followed for up to 7 units after its
    // "@". In "hi @li" with the cursor at 6, the "@" is found at 3 and "li" is searched for. A
    // bare "@" right before the cursor has nothing to search by and goes on to the closing steps.
    const size_t from = p > 8 ? p - 8 : 0;
    const size_t at = units.substr(from, p - from).rfind(u'@');
    if (at != std::u16string::npos && from + at + 1 < p) {
        const size_t start = from + at + 1;
        const std::string typed = base::text::fromUtf16(std::u16string_view(units).substr(start, p - start));
        // A list already in view has had its room settled. Marking that here makes the later
        // keystrokes skip the resize, which would otherwise shrink the text view again and again.
        if (fasrAtview_->superview()) {
            isFastAtViewShow_ = true;
        } else {
            isContenViewHeightNeedChange_ = true;
        }
        if (!fasrAtview_->showFastAtFriendView(typed)) {
            isContenViewHeightNeedChange_ = false;
            return;
        }
        if (isFastAtViewShow_) {
            return;
        }
        const double d = suggestionOverlap();
        // The text gives way only where the list would cover it. With a text view of 250, an
        // overlap of 100 and a content of 180, 180 exceeds 150 and the view shrinks to 150; a
        // content of 120 fits and the flag is cleared, so closing the list gives nothing back.
        if (contentView_->contentSize().height > contentView_->frame().height() - d) {
            resizeTextView(-d);
        } else {
            isContenViewHeightNeedChange_ = false;
        }
        return;
    }
    fasrAtview_->hideFastAtFriendView();
    // Room is returned only if it was taken, otherwise the text view would grow past the bar.
    if (isContenViewHeightNeedChange_) {
        resizeTextView(suggestionOverlap());
    }
    isContenViewHeightNeedChange_ = false;
    isFastAtViewShow_ = false;
}

void KNPublishBigCommentViewController::didSelectUser(const std::string& mention) {
    const double d = suggestionOverlap();
    if (isContenViewHeightNeedChange_ && contentView_->contentSize().height > contentView_->frame().height() - d) {
        resizeTextView(d);
    }
    isContenViewHeightNeedChange_ = false;
    isFastAtViewShow_ = false;
    const std::u16string text = base::text::toUtf16(contentView_->text());
    const std::u16string typed = u"@" + base::text::toUtf16(fasrAtview_->searchText());
    // Kept within the text, because the stored cursor may lie outside it by the time a name is
    // chosen.
    const size_t cursor = std::min(static_cast<size_t>(std::max(cursorPosition_, 0)), text.size());
    // Finds the last typed mention that ends at or before the cursor, so the same letters further
    // on are left alone. In "hi @li ok" with the cursor at 6, the search for "@li" starts at 3 and
    // hits there; the mention "@N" gives "hi @N ok" and the cursor goes to 5. The size test keeps
    // the unsigned subtraction from wrapping.
    const size_t found = cursor >= typed.size() ? text.rfind(typed, cursor - typed.size()) : std::u16string::npos;
    if (found == std::u16string::npos) {
        return;
    }
    const std::u16string replacement = base::text::toUtf16(mention);
    const std::u16string updated = text.substr(0, found) + replacement + text.substr(found + typed.size());
    contentView_->setText(base::text::fromUtf16(updated));
    cursorPosition_ = static_cast<int32_t>(found + replacement.size());
    contentView_->setSelectedRange({static_cast<size_t>(cursorPosition_), 0});
    // The string is already in UTF-16, so its size is the same count that utf16Count would give.
    bottombar_->setCurrentTextCount(static_cast<int32_t>(updated.size()));
    updatePlaceholder();
}

void KNPublishBigCommentViewController::textViewDidChangeSelection(ui::TextView& textView) {
    const auto range = textView.selectedRange();
    // Only a plain cursor is stored. A marked range leaves the last position in place, and
    // insertions go there.
    if (range.length == 0 && range.location <= base::text::utf16Length(textView.text()) && !skipNextSelection_) {
        cursorPosition_ = static_cast<int32_t>(range.location);
    }
    // Cleared by any report, used or not, so at most one is skipped.
    skipNextSelection_ = false;
}

// --- Photo

void KNPublishBigCommentViewController::setSelectPhoto(const gfx::ImagePtr& image) {
    photoimage_ = image;
    // Without an image only the stored photo is cleared; delSelectPhoto is the one that takes the
    // button away and widens the text.
    if (!image) {
        return;
    }
    const double screenWidth = gfx::Screen::size().width;
    gfx::Rect text = contentView_->frame();
    contentView_->setFrame(gfx::Rect(text.x(), text.y(), screenWidth - 106, text.height()));
    // Centres the button in the strip the text gave up. On a screen of 320 the text is 214 wide; a
    // button 60 wide gets x = (214 + 320 - 60) / 2 = 237, with 23 free on either side.
    const double x = (contentView_->frame().width() + screenWidth - kPhotoButtonSize.width) * 0.5;
    photo_->setFrame(gfx::Rect(x, 8, kPhotoButtonSize.width, kPhotoButtonSize.height));

    // The shorter side fills the button: an upright picture shows its top, a wide one its middle.
    const double s = gfx::Screen::scale();
    const gfx::Size size = image->size();
    const bool wide = size.width > size.height;
    // For a button of 60 by 60 at scale 2, a picture of 800 by 400 gets the factor 2 * 60 / 400 =
    // 0.3 and becomes 240 by 120. The cut is 120 by 120 and starts at (240 - 120) / 2 = 60, the
    // middle.
    const double factor = wide ? s * kPhotoButtonSize.height / size.height : s * kPhotoButtonSize.width / size.width;
    const auto scaled = UIImageKNAdditions::scaleImage(image, factor);
    const gfx::Size cut(s * kPhotoButtonSize.width, s * kPhotoButtonSize.height);
    const double left = wide && scaled ? (scaled->size().width - cut.width) * 0.5 : 0;
    photo_->setImage(UIImageKNAdditions::getSubImage(scaled, gfx::Rect(left, 0, cut.width, cut.height)));

    // A second photo brings a new frame, so the earlier one has to leave the view first.
    if (photoFrame_) {
        photoFrame_->removeFromSuperview();
    }
    // The negative inset widens the rect by 8 on each side, so the frame shows around the picture.
    photoFrame_ = ui::ImageView::create(photo_->frame().insetBy(-8, -8));
    photoFrame_->setTag(kPhotoFrameTag);
    photoFrame_->setImage(KCResManager::sharedInstance()->imageForKey("publsih_photo_bg"));
    photoFrame_->setUserInteractionEnabled(true);
    if (isViewLoaded()) {
        // The frame goes in first and the button after it, so the picture lies on top.
        view()->addSubview(photoFrame_);
        view()->addSubview(photo_);
    }
}

void KNPublishBigCommentViewController::delSelectPhoto() {
    if (photoFrame_) {
        photoFrame_->removeFromSuperview();
        photoFrame_.reset();
    }
    photo_->setImage(nullptr);
    photo_->removeFromSuperview();
    gfx::Rect text = contentView_->frame();
    contentView_->setFrame(gfx::Rect(text.x(), text.y(), gfx::Screen::size().width, text.height()));
    // The photo's place goes with the photo, and the bar returns to its cached list of places.
    bottombar_->setPhotoLocation(nullptr);
    bottombar_->getPoiListFromCache();
    photoimage_.reset();
}

void KNPublishBigCommentViewController::setPhotoLocation(const base::Dictionary* location) {
    const base::Dictionary none;
    // No location is compared as an empty one, so a place the bar already has is not set a second
    // time.
    const base::Dictionary& wanted = location ? *location : none;
    if (!(wanted == bottombar_->photoLocation())) {
        bottombar_->setPhotoLocation(location);
    }
}

void KNPublishBigCommentViewController::takePhotoInfo(const base::Value& info) {
    // GPS data alone does not make an EXIF record, though it is still used for the place below. In
    // the other branch the record is emptied, so the details of an earlier photo do not go out
    // with this one.
    if (info.contains(gfx::prop::kExifDictionary) || info.contains(gfx::prop::kTIFFDictionary)) {
        base::Dictionary exif;
        for (std::string_view key :
             {gfx::prop::kExifDictionary, gfx::prop::kTIFFDictionary, gfx::prop::kGPSDictionary}) {
            if (info.contains(key)) {
                exif.set(std::string(key), info.find(key));
            }
        }
        publishPost_->setImageExifInfo(std::move(exif));
    } else {
        publishPost_->setImageExifInfo({});
    }
    const base::Value& gps = info.find(gfx::prop::kGPSDictionary);
    // A missing or empty GPS dictionary, or one that yields no place, ends in the same branch: the
    // bar's photo place is cleared and the post is marked as having none.
    const auto place = gps.isDictionary() && gps.size() > 0 ? photoLocationFromGPS(gps, true) : std::nullopt;
    if (place) {
        setPhotoLocation(&*place);
        publishPost_->setIsPhotoLocation(true);
    } else {
        bottombar_->setPhotoLocation(nullptr);
        bottombar_->getPoiListFromCache();
        publishPost_->setIsPhotoLocation(false);
    }
}

void KNPublishBigCommentViewController::onUpdatePhotoImage(const gfx::ImagePtr& image, const base::Value& info) {
    setSelectPhoto(image);
    // Mentions are barred only when "visible" is there and equals -1; a missing value or one that
    // is not a number allows them.
    bottombar_->setCanAtFriend(!info.contains("visible") || info.find("visible").asInt64().value_or(0) != -1);
    contentView_->becomeFirstResponder();
    takePhotoInfo(info);
}

// --- Alerts

std::string KNPublishBigCommentViewController::getMsgWithCode(int64_t code) const {
    return KCError::errorWithCode(code, std::nullopt).titleForError();
}

void KNPublishBigCommentViewController::showAlertWithCode(int64_t code) {
    showAlertWithMsg(getMsgWithCode(code));
}

void KNPublishBigCommentViewController::showAlertWithMsg(const std::string& text) {
    // The alert being replaced may still be answered, and without its delegate that answer can no
    // longer close the editor.
    if (alertView_) {
        alertView_->setDelegate({});
    }
    alertView_ = KVAlertView::alertViewWith(text, std::nullopt, std::weak_ptr<KVAlertViewDelegate>(alertListener()),
                                            "是", std::string("否"));
    // commonAlertViewDone closes the editor only for this tag.
    alertView_->setTag(kAlertTag);
    alertView_->show();
}

// --- Sending helpers

base::Value KNPublishBigCommentViewController::getValueBykey(std::string_view key, bool remove) {
    // Copied out before the erase, so the caller's value does not depend on the entry.
    base::Value value = currentPrgam_.find(key);
    if (remove) {
        currentPrgam_.erase(key);
    }
    return value;
}

void KNPublishBigCommentViewController::showCodeHUD(int64_t code) {
    KCError::errorWithCode(code, std::nullopt).showHUD(0);
}

bool KNPublishBigCommentViewController::refuseOverLimit() {
    // A count equal to the limit passes; one more is refused with a message, and the caller has to
    // stop sending on true.
    if (bottombar_->currentCount() > bottombar_->maxCount()) {
        showCodeHUD(kTooLongCode);
        return true;
    }
    return false;
}

base::Dictionary KNPublishBigCommentViewController::sessionParams() {
    return base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())}};
}

// With a question the closing waits for commonAlertViewDone, while cancelling returns to the text;
// without one the container goes at once.
void KNPublishBigCommentViewController::askBeforeLeaving(bool ask) {
    if (ask) {
        showAlertWithMsg(getMsgWithCode(kLeaveCode));
    } else {
        closeContainer();
    }
}

void KNPublishBigCommentViewController::takePhotoParameters(const base::Value& info) {
    if (info.contains("id")) {
        currentPrgam_.set("aid", info.find("id"));
    }
    if (info.contains("isHDPhoto")) {
        currentPrgam_.set("isHDPhoto", info.find("isHDPhoto"));
    }
    if (info.contains("photogettype")) {
        currentPrgam_.set("photogettype", info.find("photogettype"));
        // A photogettype of 0 gives the upload type 2. Other numbers give 1, and so does a value
        // that is not a number, since an empty optional does not equal 0.
        currentPrgam_.set("upload_type", base::Value(int64_t{info.find("photogettype").asInt64() == 0 ? 2 : 1}));
    }
}

void KNPublishBigCommentViewController::publishSinglePhoto(const base::Dictionary& fields, const std::string& text) {
    publishPost_->postState()->setTitle("上传照片 " + text);
    // The thumbnail is made from the button's cut picture, while the upload below sends the full
    // photo. Title, thumbnail and HD mark are set before publishing so the post starts with them.
    if (const auto thumbnail = photo_->currentImage()) {
        publishPost_->postState()->setThumbnails(UIImageKNAdditions::scaleImage(
            thumbnail, gfx::Size(KCPublishPost::kThumbnailSide, KCPublishPost::kThumbnailSide)));
    }
    if (currentPrgam_.contains("isHDPhoto")) {
        publishPost_->setIsHDPhoto(currentPrgam_.find("isHDPhoto").asBool().value_or(false));
    }
    publishPostWith(photoimage_, fields, "photos/uploadbin");
}

// Empty outside a publisher container. Inside one the result is a dictionary in any case, an empty
// one if no media information is held.
std::optional<base::Value> KNPublishBigCommentViewController::photoMediaInfo() {
    if (!std::dynamic_pointer_cast<KNPublisherContainer>(parentControl_.lock())) {
        return std::nullopt;
    }
    return mediaInfo_.isDictionary() ? mediaInfo_ : base::Value(base::Dictionary());
}

bool KNPublishBigCommentViewController::sendSelectedPhotos(const std::string& caption) {
    const base::Value& assets = mediaInfo_.find(kKNImagePickerControllerALAssets);
    // False tells the caller that no picked assets were there and nothing was sent, so it has to
    // send another way.
    if (!assets.isArray() || assets.size() == 0) {
        return false;
    }
    // Caption and place go into a copy, so the editor's own media information stays as it was
    // picked.
    base::Value media = mediaInfo_;
    media.set(std::string(kKNMultiPicsCaption), caption);
    const base::Dictionary& place = bottombar_->locationInfo();
    if (!place.empty()) {
        media.set("place_data", base::Json::write(base::Value(place)));
    }
    KNPublisherMultiPicsContainerView::sendSelectImagesWithMediaInfo(media);
    return true;
}

void KNPublishBigCommentViewController::finishSend(std::optional<std::string> content) {
    // The delegate is told first, while the editor and its post are still in place; closing may
    // let go of both.
    tellRequestDelegate(std::move(content));
    closeContainer();
}

bool KNPublishBigCommentViewController::commonAlertViewCancel(KVAlertView& alert) {
    (void)alert;
    contentView_->becomeFirstResponder();
    return true;
}

bool KNPublishBigCommentViewController::commonAlertViewDone(KVAlertView& alert) {
    if (alert.tag() == kAlertTag) {
        closeContainer();
    }
    return true;
}

// --- Top bar

void KNPublishBigCommentViewController::closeContainer() {
    // Under a parent of another kind this does nothing, and the editor stays open.
    if (const auto container = std::dynamic_pointer_cast<KNPublisherContainer>(parentControl_.lock())) {
        container->removeForDissmissModelView();
    }
}

void KNPublishBigCommentViewController::tellRequestDelegate(std::optional<std::string> content) {
    const auto delegate = requestDelegate_.lock();
    if (!delegate) {
        return;
    }
    base::Dictionary data{{"publisher_type", base::Value(int64_t{1})},
                          {"source_type", base::Value(int64_t{containerPublishType()})}};
    // Both call_id and content are left out when there is none, so the delegate has to test for
    // them.
    if (publishPost_->pair().contains("call_id")) {
        data.set("call_id", publishPost_->pair().find("call_id"));
    }
    if (content) {
        data.set("content", base::Value(*content));
    }
    delegate->publishRequestData(data);
}

void KNPublishBigCommentViewController::publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar& bar) {
    (void)bar;
    closeContainer();
}

void KNPublishBigCommentViewController::publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar& bar,
                                                                              const base::Value* params) {
    (void)bar, (void)params;
    // The basic editor only reports the request: it neither publishes nor closes. A derived editor
    // overrides this to send, as the place review does.
    tellRequestDelegate(std::nullopt);
}
