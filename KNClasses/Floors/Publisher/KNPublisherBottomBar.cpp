/*
 * Runs the strip below the publisher's editors: the place row and counter on top, the buttons and
 * the optional check box beneath. A tap goes through buttonClick(), which first changes the bar's
 * own state in btnChange() and then tells the delegate, unless the tap was refused. Picked photos
 * are kept by the delegate, and the bar reads them back for the badge and the strip. The photo
 * strip and the emoticon panel are added to the bar's superview, so the bar must be in a view
 * before they can appear. The enable setters record flags that layoutSubviews() turns into
 * positions.
 */
#include "KNClasses/Floors/Publisher/KNPublisherBottomBar.h"

#include "KNClasses/Floors/RichText/Emoticons/KNEmotionView.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/ImageProperties.h"
#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>
#include <utility>

namespace {

// The info row takes 0 to 32 and the buttons start at 33, which leaves one point between them.
constexpr double kInfoRowHeight = 32;
constexpr double kButtonRowY = 33;
const gfx::Color kCheckLabelGrey = gfx::Color::rgb255(172, 172, 172);

std::string counterText(int32_t current, int32_t max) {
    return std::to_string(current) + "/" + std::to_string(max);
}

} // namespace

KNPublisherBottomBar::KNPublisherBottomBar(const gfx::Rect& frame) : KNView(frame) {}

// Building is a second step because build() calls shared_from_this(), which needs a shared owner
// and so cannot run in the constructor. The child views do not exist until it has run.
std::shared_ptr<KNPublisherBottomBar> KNPublisherBottomBar::create(const gfx::Rect& frame) {
    auto bar = KNView::make<KNPublisherBottomBar>(frame);
    bar->build();
    return bar;
}

std::shared_ptr<ui::Button> KNPublisherBottomBar::makeButton(int code, std::string_view image,
                                                             std::string_view selected, bool selectedToo) {
    auto skin = KCResManager::sharedInstance();
    auto button = ui::Button::create();
    // The code doubles as the tag: buttonClick() passes it to btnChange(), which switches on it.
    button->setTag(code);
    button->setImage(skin->imageForKey(image), ui::ControlStateNormal);
    button->setImage(skin->imageForKey(selected), ui::ControlStateHighlighted);
    if (selectedToo) {
        button->setImage(skin->imageForKey(selected), ui::ControlStateSelected);
    }
    // The bar owns the button and the button owns this callback, so a strong reference would keep
    // the bar alive for good.
    std::weak_ptr<KNPublisherBottomBar> weak = std::static_pointer_cast<KNPublisherBottomBar>(shared_from_this());
    button->addTarget(this, ui::ControlEventTouchUpInside,
                      base::bindWeak(weak, [](KNPublisherBottomBar& self, ui::Control& control) {
                          self.buttonClick(static_cast<ui::Button&>(control));
                      }));
    buttonBgView_->addSubview(button);
    return button;
}

void KNPublisherBottomBar::build() {
    const double w = gfx::Screen::size().width;
    auto skin = KCResManager::sharedInstance();

    topLine_ = std::make_shared<ui::View>(gfx::Rect(0, 0, w, 1));
    topLine_->setTag(9100);
    addSubview(topLine_);

    infoBgView_ = std::make_shared<ui::View>(gfx::Rect(0, 0, w, kInfoRowHeight));
    // The events are, in order: lay out again, mark the location button, tell the delegate that
    // picking has finished, show an alert. The second sets the button's look directly, not through
    // btnChange(), so it neither saves the location setting nor starts a lookup.
    place_ = std::make_shared<KNPublisherBottomBarPlace>(
        KNPublisherBottomBarPlace::Events{[this] { setNeedsLayout(); }, [this] { locationButton_->setSelected(true); },
                                          [this] {
                                              if (const auto delegate = delegate_.lock()) {
                                                  delegate->atFriendFinished(nullptr, true);
                                              }
                                          },
                                          [this](const std::shared_ptr<KVAlertView>& alert) {
                                              // One alert at a time: an earlier one goes without answering.
                                              if (alertView_) {
                                                  alertView_->setDelegate({});
                                                  alertView_->dismissWithClickedButtonIndex(0, false);
                                              }
                                              alertView_ = alert;
                                              alertView_->show();
                                          }});
    place_->build();
    infoBgView_->addSubview(place_->locationView());
    // Just the top and height last; placeCounter() sets the left edge and width from the text.
    statisticsLable_ = ui::Label::create(gfx::Rect(w - 100, 6, 80, 20));
    statisticsLable_->setBackgroundColor(gfx::Color::clearColor());
    statisticsLable_->setTextAlignment(gfx::TextAlignment::Right);
    infoBgView_->addSubview(statisticsLable_);
    addSubview(infoBgView_);

    buttonBgView_ = std::make_shared<ui::View>(gfx::Rect(0, kButtonRowY, w, kButtonRowHeight));
    buttonBgView_->setBackgroundColor(gfx::Color::clearColor());
    // Added before the buttons so that it is drawn behind them.
    buttonBackground_ = ui::ImageView::create(gfx::Rect(0, -5, w, 48));
    buttonBackground_->setTag(20001);
    buttonBgView_->addSubview(buttonBackground_);

    checkBoxView_ = std::make_shared<ui::View>(gfx::Rect(3, 0, 100, 35));
    checkBoxView_->setBackgroundColor(gfx::Color::clearColor());
    checkButton_ = ui::Button::create(gfx::Rect(0, 0, 16, 16));
    checkButton_->setTag(kCheckButtonTag);
    std::weak_ptr<KNPublisherBottomBar> weak = std::static_pointer_cast<KNPublisherBottomBar>(shared_from_this());
    // The box and its label both lead to checkTapped(), so a tap on the words works like one on
    // the box.
    checkButton_->addTarget(this, ui::ControlEventTouchUpInside,
                            base::bindWeak(weak, [](KNPublisherBottomBar& self, ui::Control&) { self.checkTapped(); }));
    checkLabel_ = ui::Label::create(gfx::Rect(18, 4, 100, 35));
    checkLabel_->setTag(kCheckLabelTag);
    checkLabel_->setTextAlignment(gfx::TextAlignment::Left);
    checkLabel_->setFont(gfx::Font::fontWithName("STHeitiSC-Medium", 15).value_or(gfx::Font::systemFont(15)));
    checkLabel_->setTextColor(kCheckLabelGrey);
    checkLabel_->setBackgroundColor(gfx::Color::clearColor());
    checkLabel_->setText(std::string(kWhisperText));
    checkLabel_->setUserInteractionEnabled(true);
    checkLabel_->addGestureRecognizer(ui::TapGestureRecognizer::create(
        base::bindWeak(weak, [](KNPublisherBottomBar& self, ui::TapGestureRecognizer&) { self.checkTapped(); })));
    checkBoxView_->addSubview(checkButton_);
    checkBoxView_->addSubview(checkLabel_);
    buttonBgView_->addSubview(checkBoxView_);

    locationButton_ = makeButton(kLocation, "publish_location", "publish_location_sel", true);
    photoButton_ = makeButton(kPhoto, "publish_picture", "publish_picture_sel", true);
    atButton_ = makeButton(kAt, "publish_at", "publish_at_sel", false);
    expressionButton_ = makeButton(kEmoticon, "publish_expression", "publish_expression_sel", true);
    addSubview(buttonBgView_);

    // Made here but not added to a view: addexpressionExtView() puts it into the bar's superview
    // when the emoticons open.
    bottomExtView_ = std::make_shared<ui::View>(gfx::Rect(0, 0, w, kPanelHeight));
    bottomExtView_->setBackgroundColor(gfx::Color::white(0.82));
    bottomExtView_->setClipsToBounds(true);

    // These calls come last because they touch the views made above: applySkin() recolours the
    // rows, the place row and the counter, and updateCounter() measures the label.
    enableCheckButton(false);
    applySkin();
    updateCounter();
    (void)skin;
}

// Runs once while building and again on each skin change. A colour the skin lacks falls back to a
// fixed light one.
void KNPublisherBottomBar::applySkin() {
    auto skin = KCResManager::sharedInstance();
    const auto barColour = skin->colorForKey("47aMiniPublisherBG").value_or(gfx::Color::white(0.96));
    const auto infoColour = skin->colorForKey("44bPublisherTextViewBG").value_or(gfx::Color::whiteColor());
    setBackgroundColor(barColour);
    buttonBgView_->setBackgroundColor(barColour);
    topLine_->setBackgroundColor(infoColour);
    infoBgView_->setBackgroundColor(infoColour);
    buttonBackground_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("publish_bottom_bg"));
    place_->applySkin();
    // Over the limit the counter is red, and restyling it from the skin would lose that warning.
    if (currentCount_ <= maxCount_) {
        skin->setLabel(statisticsLable_.get(), "43PublisherWordsLimited");
    }
}

void KNPublisherBottomBar::changeSkinAction(KCResManager& manager) {
    KNView::changeSkinAction(manager);
    applySkin();
}

// Holds until the next applySkin(), which puts the skin's colours and the button background back.
void KNPublisherBottomBar::setBarColour(const gfx::Color& colour) {
    setBackgroundColor(colour);
    buttonBgView_->setBackgroundColor(colour);
    buttonBackground_->setImage(nullptr);
    topLine_->setBackgroundColor(gfx::Color::clearColor());
}

// --- Counter

void KNPublisherBottomBar::placeCounter() {
    // Rounded up so that the text is not cut. On a screen 320 wide, a text of 41.3 gets 42 points
    // and starts at 268, which keeps its right edge 10 points from the side.
    const double width = std::ceil(gfx::TextMeasure::width(statisticsLable_->text(), statisticsLable_->font()));
    gfx::Rect frame = statisticsLable_->frame();
    statisticsLable_->setFrame(gfx::Rect(gfx::Screen::size().width - 10 - width, frame.y(), width, frame.height()));
}

void KNPublisherBottomBar::updateCounter() {
    statisticsLable_->setText(counterText(currentCount_, maxCount_));
    placeCounter();
}

// The limit itself is still allowed: with a maximum of 140, a count of 140 keeps the skin's style
// and 141 turns red. A longer count is shown, not refused, and the result is true either way.
bool KNPublisherBottomBar::setCurrentTextCount(int32_t count) {
    currentCount_ = count;
    updateCounter();
    if (maxCount_ < count) {
        statisticsLable_->setTextColor(gfx::Color::redColor());
    } else {
        KCResManager::sharedInstance()->setLabel(statisticsLable_.get(), "43PublisherWordsLimited");
    }
    return true;
}

// Changes the limit in the text; the colour is chosen when the next count is set or the skin is
// applied.
void KNPublisherBottomBar::setMaxCount(int32_t maxCount) {
    maxCount_ = maxCount;
    updateCounter();
}

// --- Buttons

void KNPublisherBottomBar::setLocationButtonEnable(bool enable) {
    // The flag and the hidden state go together: layoutSubviews() skips a button whose flag is
    // off, so the buttons to its left move up to close the gap. The other button setters work the
    // same way.
    locationButtonEnable_ = enable;
    locationButton_->setHidden(!enable);
    setNeedsLayout();
}

void KNPublisherBottomBar::setPhotoButtonEnable(bool enable) {
    photoButtonEnable_ = enable;
    photoButton_->setHidden(!enable);
    setNeedsLayout();
}

void KNPublisherBottomBar::setAtButtonEnable(bool enable) {
    atButtonEnable_ = enable;
    atButton_->setHidden(!enable);
    setNeedsLayout();
}

void KNPublisherBottomBar::setExpressionButtonEnable(bool enable) {
    expressionButtonEnable_ = enable;
    expressionButton_->setHidden(!enable);
    setNeedsLayout();
}

void KNPublisherBottomBar::setInfoBgviewEnable(bool enable) {
    // Layout also uses this flag to choose the bar's height, so the bar shrinks to the button row
    // when the info row is off.
    infoBgviewEnable_ = enable;
    infoBgView_->setHidden(!enable);
    setNeedsLayout();
}

void KNPublisherBottomBar::setCheckBoxViewEnable(bool enable) {
    // Unlike the buttons, the box is shown or hidden only at the next layout. Until then
    // getCheckState() and setCheckState() still go by the old visibility.
    checkBoxViewEnable_ = enable;
    setNeedsLayout();
}

void KNPublisherBottomBar::buttonClick(ui::Button& button) {
    // True means the tap was refused and an alert shown, so the delegate hears nothing. Otherwise
    // the delegate is told after the change and can read the new button state.
    if (btnChange(button.tag())) {
        return;
    }
    if (const auto delegate = delegate_.lock()) {
        delegate->publisherBottomButtonClick(button, button.tag());
    }
}

bool KNPublisherBottomBar::btnChange(int code) {
    switch (code) {
    case kLocation: {
        // Switching off drops the place. Switching on looks for one only if none is held, so a
        // place set earlier, such as the opener's, is not replaced.
        locationButton_->setSelected(!locationButton_->isSelected());
        place_->locationView()->setHidden(!locationButton_->isSelected());
        if (!locationButton_->isSelected()) {
            place_->clearLocationInfo();
        } else if (place_->locationInfo().empty()) {
            place_->getPoiListFromCache();
        }
        // Saved on clicks made by code as well as by the member, since both come through here. The
        // status editor reads this setting when it opens.
        base::UserDefaults::standardUserDefaults().setBool(locationButton_->isSelected(), kPublishLocationStateKey);
        setNeedsLayout();
        return false;
    }
    case kPhoto:
        // Photos and emoticons exclude each other: each case first clears the other's focus and
        // selection, so at most one of the two buttons is lit.
        expressionButtonFocus_ = false;
        expressionButton_->setSelected(false);
        bottomExtView_->removeFromSuperview();
        updatePhotoButtonBadgeNumber();
        if (photoButtonFocus_) {
            // The strip stays; the keyboard the editor brings back covers it.
            photoButtonFocus_ = false;
            photoButton_->setSelected(false);
        } else {
            photoButtonFocus_ = true;
            photoButton_->setSelected(true);
            addMultiPicsContainerView();
        }
        return false;
    case kEmoticon:
        photoButtonFocus_ = false;
        photoButton_->setSelected(false);
        if (expressionButtonFocus_) {
            expressionButtonFocus_ = false;
            expressionButton_->setSelected(false);
            // A second tap closes the panel, unlike the photo strip, which stays in place when its
            // button is released.
            bottomExtView_->removeFromSuperview();
        } else {
            expressionButtonFocus_ = true;
            expressionButton_->setSelected(true);
            addexpressionExtView();
        }
        return false;
    case kAt:
        // Whispers and photos of hidden albums take no mentions.
        if (isWhisper_) {
            showAlertWithCode(kWhisperAtCode);
            return true;
        }
        if (!canAtFriend_) {
            showAlertWithCode(kNoAtCode);
            return true;
        }
        openAtPicker();
        return false;
    default:
        return false;
    }
}

// --- Photos

const std::shared_ptr<KNPublisherMultiPicsContainerView>& KNPublisherBottomBar::multiPicsContainerView() {
    // Built on first use and then kept. It sits at the bottom edge of the bar's superview; without
    // a superview the bar's own height is used instead.
    if (!multiPicsContainerView_) {
        const auto holder = superview();
        const double height = holder ? holder->bounds().height() : bounds().height();
        multiPicsContainerView_ = KNPublisherMultiPicsContainerView::create(
            {0, height - kPanelHeight, gfx::Screen::size().width, kPanelHeight});
        multiPicsContainerView_->setTag(kMultiPicsTag);
        const auto owner = delegate_.lock();
        // The callbacks are installed only if the delegate has media information when the strip is
        // first built. They hold the bar weakly because the bar owns the strip.
        if (const auto media = owner ? owner->photoMediaInfo() : std::nullopt) {
            std::weak_ptr<KNPublisherBottomBar> weak =
                std::static_pointer_cast<KNPublisherBottomBar>(shared_from_this());
            multiPicsContainerView_->setMediaInfo(*media);
            multiPicsContainerView_->setPickCompletionBlock([weak](const base::Value& exif, const base::Value& info) {
                if (const auto self = weak.lock()) {
                    self->photosPicked(exif, info);
                }
            });
            multiPicsContainerView_->setChangeImageQualityBlock([weak](bool high) {
                const auto self = weak.lock();
                const auto delegate = self ? self->delegate_.lock() : nullptr;
                // The information comes as a copy, so the new quality counts only after it is
                // handed back to the delegate.
                if (auto info = delegate ? delegate->photoMediaInfo() : std::nullopt) {
                    info->set(std::string(kKNMultiPicsImageQuality), high);
                    delegate->setPhotoMediaInfo(*info);
                }
            });
        }
        multiPicsContainerView_->setParentViewContoller(parent_);
    }
    // Set on every call, not just the first, so a type chosen after the strip was built still
    // reaches it.
    multiPicsContainerView_->setPickerType(pickerType_);
    return multiPicsContainerView_;
}

void KNPublisherBottomBar::addMultiPicsContainerView() {
    const auto holder = superview();
    if (!holder) {
        return;
    }
    // The tag tells whether the strip is already in the superview; a second opening then raises it
    // above the other views instead of adding it again.
    if (holder->viewWithTag(kMultiPicsTag)) {
        holder->bringSubviewToFront(multiPicsContainerView());
    } else {
        holder->addSubview(multiPicsContainerView());
    }
}

void KNPublisherBottomBar::photosPicked(const base::Value& photoExifInfo, const base::Value& mediaInfo) {
    const auto owner = delegate_.lock();
    if (owner) {
        // Stored first because the badge update at the end counts the photos by asking the
        // delegate.
        owner->setPhotoMediaInfo(mediaInfo);
    }
    // Switches location on at most once. If the member turns it off after the first pick, the flag
    // makes a second pick leave it off. The flag is set before the click so that it already holds
    // while the click is handled.
    if (locationButtonEnable_ && !locationButton_->isSelected() && !hasForceEnableLocationButton_) {
        hasForceEnableLocationButton_ = true;
        buttonClick(*locationButton_);
    }
    if (locationButtonEnable_) {
        updateBottombarPoiList(photoExifInfo);
    }
    updatePhotoButtonBadgeNumber();
}

void KNPublisherBottomBar::updateBottombarPoiList(const base::Value& photoInfo) {
    const base::Value& gps = photoInfo.find(gfx::prop::kGPSDictionary);
    // Refused by range only in setPhotoLocation, which drops the earlier place either way.
    const auto place = gps.isDictionary() && gps.size() > 0 ? photoLocationFromGPS(gps, false) : std::nullopt;
    // A position found in the photos takes the place of a lookup, so the method ends here.
    if (place) {
        place_->setPhotoLocation(&*place);
        return;
    }
    // Photos without a position: the place of an earlier pick goes, and the member's own position stands.
    place_->setPhotoLocation(nullptr);
    place_->getPoiListFromCache();
}

void KNPublisherBottomBar::updatePhotoButtonBadgeNumber() {
    const auto owner = delegate_.lock();
    const auto media = owner ? owner->photoMediaInfo() : std::nullopt;
    // No delegate, no media information or no asset array all end in a count of 0, which hides the
    // badge.
    const base::Value& assets = media ? media->find(kKNImagePickerControllerALAssets) : base::Value::null();
    setPhotoBadgeNumber(assets.isArray() ? assets.size() : 0);
}

void KNPublisherBottomBar::setPhotoBadgeNumber(size_t count) {
    // Created on the first update and reused afterwards. If the skin has no background picture,
    // the badge is 20 by 20.
    if (!photoBadgeButton_) {
        const gfx::ImagePtr background = KCResManager::sharedInstance()->imageForKey("imagepicker_badgebutton_bg");
        const gfx::Size size = background ? background->size() : gfx::Size(20, 20);
        // The 137 is only a starting value: placePhotoBadge() moves the badge before this method
        // ends.
        photoBadgeButton_ = ui::Button::create({137, 0, size.width, size.height});
        photoBadgeButton_->setBackgroundImage(background, ui::ControlStateNormal);
        photoBadgeButton_->setBackgroundImage(background, ui::ControlStateHighlighted);
        photoBadgeButton_->titleLabel()->setFont(gfx::Font::boldSystemFont(13));
        photoBadgeButton_->setTitleColor(gfx::Color::whiteColor(), ui::ControlStateNormal);
        // The badge overlaps the photo button, so it must let taps through to it.
        photoBadgeButton_->setUserInteractionEnabled(false);
        buttonBgView_->addSubview(photoBadgeButton_);
    }
    placePhotoBadge();
    photoBadgeButton_->setHidden(count == 0);
    photoBadgeButton_->setTitle(std::to_string(count), ui::ControlStateNormal);
}

void KNPublisherBottomBar::placePhotoBadge() {
    // Layout also calls this, possibly before a badge exists.
    if (!photoBadgeButton_) {
        return;
    }
    // On the photo button's upper right corner, wherever the row puts that button.
    const gfx::Rect button = photoButton_->frame();
    const gfx::Rect frame = photoBadgeButton_->frame();
    // Four fifths of the badge lie over the button. With the button's right edge at 200, its top
    // at 4 and a badge 20 wide, the badge starts at 184 and its top is at 6.
    photoBadgeButton_->setFrame({button.maxX() - frame.width() * 0.8, button.y() + 2, frame.width(), frame.height()});
}

// --- Mentions

void KNPublisherBottomBar::showAlertWithCode(int64_t code) {
    if (alertView_) {
        // Detached so that an answer to the earlier alert no longer reaches its delegate.
        alertView_->setDelegate({});
    }
    // Confirming these alerts changes nothing: only the location alert turns automatic location off.
    alertView_ = KVAlertView::alertViewWith(KCError::errorWithCode(code, std::nullopt).titleForError(), std::nullopt,
                                            std::weak_ptr<KVAlertViewDelegate>(), false);
    alertView_->show();
}

void KNPublisherBottomBar::openAtPicker() {
    if (const auto delegate = delegate_.lock()) {
        // Tells the delegate that picking begins: no picks, and false for finished. The matching
        // call with true comes from atFriendFinished().
        delegate->atFriendFinished(nullptr, false);
    }
    // Stays disabled while the picker is open; atFriendFinished() enables it again, so the picker
    // must report back even when nobody was picked.
    expressionButton_->setEnabled(false);
    auto picker = KNBaseViewController::make<KNAtFriendViewController>();
    picker->initWithOwnerId(uid_);
    picker->setAtFrienddelete(std::static_pointer_cast<KNPublisherBottomBar>(shared_from_this()));
    if (const auto app = KSAppDelegate::sharedInstance()) {
        app->presentModelViewController(picker, 1);
    }
    isGoToAtFriends_ = true;
}

// Each pick maps ids to names: {"12": "Li"} gives "@Li(12)". Several mentions follow each other
// with no separator, entries that are not dictionaries are skipped, and a name that is not a
// string is left empty.
std::string KNPublisherBottomBar::mentionText(const base::Array& picks) {
    std::string text;
    for (const base::Value& pick : picks) {
        if (!pick.isDictionary()) {
            continue;
        }
        for (const auto& [id, name] : pick.asDictionary()) {
            text += "@" + std::string(name.asString().value_or("")) + "(" + id + ")";
        }
    }
    return text;
}

// Ends what openAtPicker() began. The bar's own state is restored first, so this happens even if
// the delegate is gone or the picks are null.
void KNPublisherBottomBar::atFriendFinished(const base::Array* picks) {
    isGoToAtFriends_ = false;
    expressionButton_->setEnabled(true);
    const auto delegate = delegate_.lock();
    base::Value list = picks ? base::Value(*picks) : base::Value();
    // The delegate gets the first chance to insert the picks itself. Only if it answers false, and
    // there are picks, are they sent as text; doing both would put each mention in twice.
    const bool inserted = delegate && delegate->atFriendFinished(picks ? &list : nullptr, true);
    if (!inserted && picks && !picks->empty() && delegate) {
        delegate->onUpdateText(mentionText(*picks), 1);
    }
}

// --- Check box

void KNPublisherBottomBar::tellCheck() {
    if (const auto delegate = delegate_.lock()) {
        delegate->checkBoxClick(checkButton_->isSelected());
    }
}

void KNPublisherBottomBar::checkTapped() {
    // The label keeps taking taps while the box is disabled, so the test has to be made here and
    // not left to the button.
    if (checkBoxView_->isHidden() || !checkButton_->isEnabled()) {
        return;
    }
    checkButton_->setSelected(!checkButton_->isSelected());
    tellCheck();
}

bool KNPublisherBottomBar::getCheckState() const {
    // A hidden box counts as not ticked, even if it was ticked before it was hidden.
    return !checkBoxView_->isHidden() && checkButton_->isSelected();
}

// Works on a disabled box too, and tells the delegate even when the state does not change. On a
// hidden box it does nothing.
void KNPublisherBottomBar::setCheckState(bool checked) {
    if (checkBoxView_->isHidden()) {
        return;
    }
    checkButton_->setSelected(checked);
    tellCheck();
}

// Changes the pictures and whether taps count, but not the ticked state, so getCheckState()
// answers as before. Call it again after a skin change to load the new pictures.
void KNPublisherBottomBar::enableCheckButton(bool enable) {
    auto skin = KCResManager::sharedInstance();
    const auto plain = skin->imageForKey("publish_checkbox");
    const auto ticked = skin->imageForKey("publish_checkbox_sel");
    // Disabled, the box looks ticked.
    checkButton_->setImage(enable ? plain : ticked, ui::ControlStateNormal);
    checkButton_->setImage(enable ? ticked : plain, ui::ControlStateHighlighted);
    checkButton_->setImage(ticked, ui::ControlStateSelected);
    checkButton_->setEnabled(enable);
}

void KNPublisherBottomBar::setCheckInfo(const std::string& text) {
    checkLabel_->setText(text);
}

// --- Panels

void KNPublisherBottomBar::addexpressionExtView() {
    auto emotions = KNEmotionView::sharedInstance();
    // The emoticon view is shared between bars, so each opening must name this bar as its parent
    // again before its picks can be meant for this one.
    emotions->setParentController(std::static_pointer_cast<KNPublisherBottomBar>(shared_from_this()));
    // The position is worked out only when the panel is added, from the superview's height at that
    // moment.
    if (!bottomExtView_->superview()) {
        if (auto holder = superview()) {
            const gfx::Rect panel = bottomExtView_->frame();
            bottomExtView_->setFrame(
                gfx::Rect(panel.x(), holder->bounds().height() - kPanelHeight, panel.width(), kPanelHeight));
            holder->addSubview(bottomExtView_);
        }
    }
    // Another bar may have taken the shared view since the last opening; then it is moved back and
    // sized to this panel.
    if (emotions->superview() != bottomExtView_) {
        emotions->setFrame(gfx::Rect(0, 0, bottomExtView_->frame().width(), kPanelHeight));
        bottomExtView_->addSubview(emotions);
    }
    emotions->judgeGifImageViewAnimation();
}

void KNPublisherBottomBar::addEmotionInText(const std::string& code) {
    if (const auto delegate = delegate_.lock()) {
        // Emoticons arrive at the delegate as kind 2, mentions as kind 1.
        delegate->onUpdateText(code, 2);
    }
}

// Closes the emoticon panel and releases the photo button without telling the delegate. The photo
// strip itself is left in the superview, and the location button is not touched.
void KNPublisherBottomBar::resetButtonState() {
    if (expressionButtonFocus_) {
        expressionButtonFocus_ = false;
        expressionButton_->setSelected(false);
        bottomExtView_->removeFromSuperview();
    }
    if (photoButtonFocus_) {
        photoButtonFocus_ = false;
        photoButton_->setSelected(false);
    }
}

void KNPublisherBottomBar::resetAllState() {
    resetButtonState();
    // A disabled box keeps its state. For an enabled and visible one, setCheckState() also reports
    // the change to the delegate.
    if (checkButton_->isEnabled()) {
        setCheckState(false);
    }
}

// --- Layout

void KNPublisherBottomBar::layoutSubviews() {
    KNView::layoutSubviews();
    const double w = gfx::Screen::size().width;
    // Buttons are placed from the right edge inwards, so x is the left edge of the last one
    // placed. With a width of 320 and pictures 30 wide, the first button starts at 285 and the
    // second at 242, after 12.5 points of space and truncation.
    double x = std::trunc(bounds().width());
    bool first = true;
    for (const auto& [button, shown] :
         {std::pair{expressionButton_, expressionButtonEnable_}, std::pair{atButton_, atButtonEnable_},
          std::pair{photoButton_, photoButtonEnable_}, std::pair{locationButton_, locationButtonEnable_}}) {
        if (!shown) {
            continue;
        }
        // The button takes the size of its current picture; with no picture its size is zero, but
        // its gap is still used up.
        const auto image = button->currentImage();
        const gfx::Size size = image ? image->size() : gfx::Size();
        x = std::trunc(x - (first ? 5.0 : 12.5) - size.width);
        first = false;
        button->setFrame(gfx::Rect(x, (kButtonRowHeight - size.height) * 0.5, size.width, size.height).integral());
    }

    // With the location button in use, the place row follows that button. Without it, the row
    // shows only when the place held has a name.
    place_->locationView()->setHidden(locationButtonEnable_ ? !locationButton_->isSelected()
                                                            : !place_->locationInfo().contains("place_name"));
    placeCounter();

    // Just the height is changed here, so whoever positions the bar keeps control of its origin
    // and width.
    gfx::Rect frame = this->frame();
    if (infoBgviewEnable_) {
        infoBgView_->setHidden(false);
        setFrame(gfx::Rect(frame.x(), frame.y(), frame.width(), kFullHeight));
        buttonBgView_->setFrame(gfx::Rect(0, kButtonRowY, w, kButtonRowHeight));
    } else {
        infoBgView_->setHidden(true);
        setFrame(gfx::Rect(frame.x(), frame.y(), frame.width(), kButtonRowHeight));
        buttonBgView_->setFrame(gfx::Rect(0, 0, w, kButtonRowHeight));
    }

    checkBoxView_->setHidden(!checkBoxViewEnable_);
    if (checkBoxViewEnable_) {
        // After the loop x is the left edge of the leftmost button shown, so the check box gets
        // the room that the buttons leave and grows when some are disabled.
        const double boxWidth = x - 2;
        checkBoxView_->setFrame(gfx::Rect(3, 0, boxWidth, kButtonRowHeight));
        const auto checkImage = checkButton_->currentImage();
        const gfx::Size c = checkImage ? checkImage->size() : gfx::Size(16, 16);
        checkButton_->setFrame(gfx::Rect(5, (kButtonRowHeight - c.height) * 0.5, c.width, c.height).integral());
        // The label starts just right of the box: a picture 16 wide begins at 5 and ends at 21,
        // and the label begins at 23.
        const double labelX = c.width + 7;
        checkLabel_->setFrame(gfx::Rect(labelX, 4, boxWidth - labelX + 5, 35));
    }
    // Must follow the loop above, because the badge is placed from the photo button's new frame.
    placePhotoBadge();
}
