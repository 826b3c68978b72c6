/*
 * Lays out a navigation bar with a back button, a title with an optional turning arrow, and on the
 * right either one button or a row of extend buttons. The switches and button calls store state,
 * and layoutSubviews places the parts from it, giving the title the width the buttons leave. A
 * title tap passes through the filter and didClickTitle to setIsExpand, which turns the arrow and
 * tells the delegate. Count badges are made on first use and hang on the extend buttons once the
 * row holds exactly two.
 */
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr std::string_view kBackground = "navigationbar_background";
constexpr std::string_view kSeperator = "navigationbar_seperator";
constexpr std::string_view kArrow = "navigationbar_arrow";
constexpr std::string_view kBack = "navigationbar_btn_back";
constexpr std::string_view kBackHighlighted = "navigationbar_btn_back_hl";
constexpr std::string_view kList = "navigationbar_btn_list";
constexpr std::string_view kNarrowBadge = "chat_tip_bg";
constexpr std::string_view kWideBadge = "ellipse_tip_bg";
constexpr std::string_view kRedDot = "message_center_red_dot";
constexpr std::string_view kTitleStyle = "2NavigationBarTitle";
constexpr int kBadgeCap = 10;

gfx::ImagePtr skinImage(std::string_view key) {
    return KCResManager::sharedInstance()->imageForKey(key);
}

gfx::ImagePtr badgePicture(std::string_view key) {
    const gfx::ImagePtr image = skinImage(key);
    return image ? image->stretchable(kBadgeCap, kBadgeCap) : nullptr;
}

// A missing picture counts as 0 x 0, which layoutSubviews takes as the sign to try its next source
// of a size.
gfx::Size pictureSize(const gfx::ImagePtr& image) {
    return image ? image->size() : gfx::Size{};
}

// Shared by the animation and the layout, so that both agree on the angle for a given state.
gfx::AffineTransform arrowTransform(bool open) {
    return open ? gfx::AffineTransform::makeRotation(std::numbers::pi) : gfx::AffineTransform::identity();
}

} // namespace

// The title tap's delegate: owned by the bar, so the recogniser never asks a bar that is gone.
class KNNavigationBar::TitleTapFilter : public ui::GestureRecognizerDelegate {
public:
    explicit TitleTapFilter(KNNavigationBar& bar) : bar_(bar) {}
    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override {
        if (!dynamic_cast<ui::TapGestureRecognizer*>(&recognizer)) {
            return false;
        }
        // The touch is converted to the bar's own coordinates, the space of the frames that
        // acceptsTitleTapAt compares it with.
        return bar_.acceptsTitleTapAt(touch.locationInView(&bar_).x);
    }
    bool shouldRecognizeSimultaneously(ui::GestureRecognizer&, ui::GestureRecognizer&) override { return true; }

private:
    KNNavigationBar& bar_;
};

// The background is added first so that it lies beneath the other parts. The three switches come
// last because they reach into the buttons and the arrow, which must exist by then.
KNNavigationBar::KNNavigationBar(const gfx::Rect& frame) : KNView(frame) {
    isCatalog_ = false;
    backgroundView_ = ui::ImageView::create({0, 0, frame.width(), kBarHeight});
    backgroundView_->setImage(UIImageKNAdditions::middleStretchableImageWithKey(kBackground));
    addSubview(backgroundView_);

    // Made without pictures, which clearBackBtn and changeSkinAction set; until it has one,
    // layoutSubviews gives it a fixed size.
    backButton_ = ui::Button::create();
    addSubview(backButton_);

    seperatorImg_ = ui::ImageView::create(skinImage(kSeperator));
    // Stays hidden until layoutSubviews finds both isCatalog_ and the back button on.
    seperatorImg_->setHidden(true);
    addSubview(seperatorImg_);

    rightButton_ = ui::Button::create();
    addSubview(rightButton_);

    titleLabel_ = ui::Label::create();
    KCResManager::sharedInstance()->setLabel(titleLabel_.get(), kTitleStyle);
    titleLabel_->setUserInteractionEnabled(true);
    addSubview(titleLabel_);

    expandView_ = ui::ImageView::create(skinImage(kArrow));
    addSubview(expandView_);

    titleTapFilter_ = std::make_shared<TitleTapFilter>(*this);
    titleTap_ = ui::TapGestureRecognizer::create([this](ui::TapGestureRecognizer&) { didClickTitle(); });
    titleTap_->setDelegate(titleTapFilter_);
    addGestureRecognizer(titleTap_);

    setBackButtonEnable(true);
    setExpandEnable(false);
    setRightButtonEnable(false);
}

KNNavigationBar::~KNNavigationBar() = default;

// --- Switches

void KNNavigationBar::setBackButtonEnable(bool enable) {
    backButtonEnable_ = enable;
    backButton_->setHidden(!enable);
}

void KNNavigationBar::setExpandEnable(bool enable) {
    expandEnable_ = enable;
    expandView_->setHidden(!enable);
}

void KNNavigationBar::setRightButtonEnable(bool enable) {
    rightButtonEnable_ = enable;
    rightButton_->setHidden(!enable);
    // The right button and the row share the same space, so turning the button on hides the row.
    // Turning it off does not show the row again.
    if (enable) {
        for (const auto& button : extendButtons_) {
            button->setHidden(true);
        }
    }
}

void KNNavigationBar::setExtendButtonsEnable(bool enable) {
    // Acts on whichever side is in use: with the right button on, the extend buttons keep their
    // enabled state.
    if (rightButtonEnable_) {
        rightButton_->setEnabled(enable);
        return;
    }
    for (const auto& button : extendButtons_) {
        button->setEnabled(enable);
    }
}

// --- Extend buttons

bool KNNavigationBar::addExtendButton(const std::shared_ptr<ui::Button>& button) {
    // A null button or a full row is refused and changes nothing. Accepted buttons go to the end,
    // and the vector runs from left to right on screen, which the title limit and the badge
    // indexes rely on.
    if (!button || extendButtons_.size() >= kMaxExtendButtonCount) {
        return false;
    }
    extendButtons_.push_back(button);
    addSubview(button);
    return true;
}

bool KNNavigationBar::addExtendButtons(const std::vector<std::shared_ptr<ui::Button>>& buttons) {
    // Stops at the first refused button; those added before it stay in the bar. An empty list
    // gives true.
    return std::all_of(buttons.begin(), buttons.end(), [this](const auto& button) { return addExtendButton(button); });
}

bool KNNavigationBar::addExtendButton(const std::shared_ptr<ui::Button>& button, int tag) {
    // Removing the old holder of the tag first lets a full row take its replacement. The new
    // button goes to the end, so replacing the first of two also swaps their places. A null button
    // only removes and returns false.
    cleanExtendButtonWithTag(tag);
    if (button) {
        button->setTag(tag);
    }
    return addExtendButton(button);
}

bool KNNavigationBar::addExtendButtonWithTarget(ui::Control::Action action, gfx::ImagePtr normal,
                                                gfx::ImagePtr highlighted) {
    auto button = ui::Button::create();
    if (action) {
        button->addTarget(this, ui::ControlEventTouchUpInside, std::move(action));
    }
    button->setImage(std::move(normal), ui::ControlStateNormal);
    button->setImage(std::move(highlighted), ui::ControlStateHighlighted);
    return addExtendButton(button);
}

bool KNNavigationBar::addExtendButtonWithTarget(ui::Control::Action action, gfx::ImagePtr normal,
                                                gfx::ImagePtr highlighted, int tag) {
    // Starts with a frame, unlike the untagged version, so layoutSubviews keeps that size instead
    // of taking the picture's.
    auto button = ui::Button::create({0, 0, kTaggedButtonWidth, kBarHeight});
    if (action) {
        button->addTarget(this, ui::ControlEventTouchUpInside, std::move(action));
    }
    button->setImage(std::move(normal), ui::ControlStateNormal);
    button->setImage(std::move(highlighted), ui::ControlStateHighlighted);
    return addExtendButton(button, tag);
}

void KNNavigationBar::cleanExtendButtonWithTag(int tag) {
    // The predicate also detaches each match from the bar, which keeps the view tree and the row
    // in step. No match is not an error.
    std::erase_if(extendButtons_, [tag](const std::shared_ptr<ui::Button>& button) {
        if (button->tag() != tag) {
            return false;
        }
        button->removeFromSuperview();
        return true;
    });
}

void KNNavigationBar::cleanExtendButtons() {
    for (const auto& button : extendButtons_) {
        button->removeFromSuperview();
    }
    extendButtons_.clear();
    // These badges hung on the buttons just removed; without them pairedBadge makes new ones for
    // the next pair.
    chatTipIcon_.reset();
    messageTipIcon_.reset();
    base::log(base::LogLevel::Debug, "self.extendButtons...()");
}

// --- Badges

std::shared_ptr<ui::ImageView> KNNavigationBar::makeBadge(const gfx::Rect& frame, std::string_view picture) const {
    auto badge = ui::ImageView::create(frame);
    // The red dot keeps its own shape; count badges are stretchable because updateTipView widens
    // them.
    badge->setImage(picture == kRedDot ? skinImage(picture) : badgePicture(picture));
    // Starts invisible, until an update raises the alpha. Interaction is off so that touches reach
    // the button underneath.
    badge->setAlpha(0);
    badge->setUserInteractionEnabled(false);
    return badge;
}

std::shared_ptr<ui::Label> KNNavigationBar::makeBadgeLabel() {
    auto label = ui::Label::create({21, 3.5, 21, 21});
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setTextColor(gfx::Color::whiteColor());
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setFont(gfx::Font::systemFont(11));
    label->setAlpha(0);
    label->setUserInteractionEnabled(false);
    return label;
}

void KNNavigationBar::attachToPairedButton(const std::shared_ptr<ui::View>& part, size_t index) {
    // Index 0 is the message button and 1 the chat button, which holds only for a row of exactly
    // two. With any other count the part stays unattached and a later call tries again; a part
    // that already has a parent is not moved.
    if (extendButtons_.size() == 2 && !part->superview()) {
        extendButtons_[index]->addSubview(part);
    }
}

const std::shared_ptr<ui::ImageView>& KNNavigationBar::pairedBadge(std::shared_ptr<ui::ImageView>& icon,
                                                                   const gfx::Rect& frame,
                                                                   std::shared_ptr<ui::Label>& label, size_t index) {
    if (!icon) {
        icon = makeBadge(frame, kNarrowBadge);
    }
    if (extendButtons_.size() == 2 && !icon->superview()) {
        attachToPairedButton(icon, index);
        // The label is fetched even when only the badge was asked for, then raised, since a badge
        // attached after its label would cover the number.
        const auto& count = pairedLabel(label, index);
        if (const auto parent = count->superview()) {
            parent->bringSubviewToFront(count);
        }
    }
    return icon;
}

const std::shared_ptr<ui::Label>& KNNavigationBar::pairedLabel(std::shared_ptr<ui::Label>& label, size_t index) {
    if (!label) {
        label = makeBadgeLabel();
    }
    attachToPairedButton(label, index);
    return label;
}

const std::shared_ptr<ui::ImageView>& KNNavigationBar::messageTipIcon() {
    return pairedBadge(messageTipIcon_, {21, 4, 21, 21}, messageTipLabel_, 0);
}

const std::shared_ptr<ui::Label>& KNNavigationBar::messageTipLabel() {
    return pairedLabel(messageTipLabel_, 0);
}

const std::shared_ptr<ui::ImageView>& KNNavigationBar::chatTipIcon() {
    return pairedBadge(chatTipIcon_, {24, 4, 21, 21}, chatTipLabel_, 1);
}

const std::shared_ptr<ui::Label>& KNNavigationBar::chatTipLabel() {
    return pairedLabel(chatTipLabel_, 1);
}

const std::shared_ptr<ui::ImageView>& KNNavigationBar::chatTipLittleIcon() {
    if (!chatTipLittleIcon_) {
        chatTipLittleIcon_ = makeBadge({28, 7, 12, 12}, kRedDot);
        attachToPairedButton(chatTipLittleIcon_, 1);
    }
    return chatTipLittleIcon_;
}

const std::shared_ptr<ui::ImageView>& KNNavigationBar::notifyRedDot() {
    if (!notifyRedDot_) {
        notifyRedDot_ = makeBadge({25, 7, 12, 12}, kRedDot);
        // Any row that is not empty will do here, where the count badges need exactly two buttons.
        if (!extendButtons_.empty()) {
            extendButtons_.front()->addSubview(notifyRedDot_);
        }
    }
    return notifyRedDot_;
}

void KNNavigationBar::updateTipView(ui::ImageView& badge, ui::Label& label, int32_t count) {
    // Zero and negative counts hide both parts and leave their text and frames as they were.
    if (count < 1) {
        badge.setAlpha(0);
        label.setAlpha(0);
        return;
    }
    badge.setAlpha(1);
    const bool wide = count >= 10;
    // Counts above 99 read as 99: 250 shows "99" in the wide badge, 7 shows "7" in the narrow one.
    label.setText(std::to_string(std::min(count, 99)));
    const double badgeWidth = wide ? 23 : 18;
    // Keeps the 18 wide label centred on the badge: narrow, both have their centre at 27 + 9 = 36;
    // wide, 27 + 11.5 and 29.5 + 9 both give 38.5.
    const double labelX = wide ? 29.5 : 27;
    badge.setFrame({27, 5, badgeWidth, 18});
    badge.setImage(badgePicture(wide ? kWideBadge : kNarrowBadge));
    label.setFrame({labelX, 3.5, 18, 18});
    label.setAlpha(1);
}

void KNNavigationBar::showTipIcon(int32_t count, std::string_view kind) {
    base::assertMainThread();
    if (kind == kMessageRedDot) {
        const auto icon = messageTipIcon();
        const auto label = messageTipLabel();
        updateTipView(*icon, *label, count);
        for (ui::View* part : {static_cast<ui::View*>(icon.get()), static_cast<ui::View*>(label.get())}) {
            gfx::Rect frame = part->frame();
            // With a count of 1 or more, updateTipView has just reset both frames, so the shift
            // does not add up between calls: a count of 3 puts badge and label at x 23, a count of
            // 12 puts the label at 25.5.
            frame.origin.x -= 4;
            part->setFrame(frame);
        }
        // Any message update, even a count of 0, takes the plain dot away. The member is tested
        // directly so that no dot is made only to be hidden.
        if (notifyRedDot_) {
            notifyRedDot_->setAlpha(0);
        }
    } else if (kind == kChatRedDot) {
        updateTipView(*chatTipIcon(), *chatTipLabel(), count);
        // The little dot stands in when there is no count to show but chats are stored. The store
        // is read only for a count below 1.
        const bool storedChats = count < 1 && KCDataPersistenceAssistant::sharedInstance()->getChatRedDotNum() >= 1;
        chatTipLittleIcon()->setAlpha(storedChats ? 1 : 0);
        const ui::ViewPtr chatButton = viewWithTag(kNewsFeedChatButtonTag);
        // Runs for chat updates of any count: a chat button at alpha 0 comes back, and the tip
        // button, if there is one, is removed after its animations stop.
        if (chatButton && chatButton->alpha() == 0) {
            chatButton->setAlpha(1);
            if (const ui::ViewPtr tip = viewWithTag(kNewsFeedTipButtonTag)) {
                tip->layer()->removeAllAnimations();
                tip->removeFromSuperview();
            }
        }
    } else if (kind == kTipsRedDot) {
        const auto icon = messageTipIcon();
        // The 0 clears the message count so that the plain dot takes its place; the count passed
        // in is not used for this kind.
        updateTipView(*icon, *messageTipLabel(), 0);
        if (icon->alpha() == 0) {
            notifyRedDot()->setAlpha(1);
        }
    }
}

// --- Title and menu

void KNNavigationBar::didClickTitle() {
    if (expandEnable_) {
        setIsExpand(!isExpand_);
    }
}

void KNNavigationBar::setIsExpand(bool expand) {
    if (!expandEnable_) {
        return;
    }
    // Stored before the arrow turns and the delegate is told, so both work with the new state. The
    // old value is not compared, so setting the same state again tells the delegate again.
    isExpand_ = expand;
    animatedExpand(expand);
    if (const auto delegate = barDelegate()) {
        delegate->navigationBar(*this, expand);
    }
}

// Turns the arrow without touching isExpand_ or the delegate; the next layout brings it back to
// the angle for isExpand_.
void KNNavigationBar::animatedExpand(bool expand) {
    if (!expandEnable_) {
        return;
    }
    ui::View::animate(kArrowTurnDuration,
                      [arrow = expandView_, expand] { arrow->setTransform(arrowTransform(expand)); });
}

bool KNNavigationBar::acceptsTitleTapAt(double x) const {
    // Without buttons on the right there is no upper limit, so the arrow after the title takes
    // taps too. Both ends are exclusive and come from the last layout: a title at 66 and a button
    // at 280 accept 100 but neither 66 nor 280.
    double limit = std::numeric_limits<double>::infinity();
    if (rightButtonEnable_) {
        limit = rightButton_->frame().x();
    } else if (!extendButtons_.empty()) {
        limit = extendButtons_.front()->frame().x();
    }
    return x > titleLabel_->frame().x() && x < limit;
}

// --- Back button and skin

std::shared_ptr<ui::Button> KNNavigationBar::makeBackButton() {
    auto button = ui::Button::create();
    button->setImage(skinImage(kBack), ui::ControlStateNormal);
    button->setImage(skinImage(kBackHighlighted), ui::ControlStateHighlighted);
    return button;
}

void KNNavigationBar::clearBackBtn() {
    // The button is replaced rather than emptied, so targets added to the old one do not carry
    // over and must be added again.
    backButton_->removeFromSuperview();
    backButton_ = makeBackButton();
    addSubview(backButton_);
}

void KNNavigationBar::changeSkinAction(KCResManager& manager) {
    backgroundView_->setImage(UIImageKNAdditions::middleStretchableImageWithKey(kBackground));
    manager.setLabel(titleLabel_.get(), kTitleStyle);
    // A catalogue bar shows the list picture and its separator; the highlighted picture is left as
    // it is.
    if (isCatalog_) {
        backButton_->setImage(manager.imageForKey(kList), ui::ControlStateNormal);
        seperatorImg_->setImage(manager.imageForKey(kSeperator));
    } else {
        backButton_->setImage(manager.imageForKey(kBack), ui::ControlStateNormal);
        backButton_->setImage(manager.imageForKey(kBackHighlighted), ui::ControlStateHighlighted);
    }
    expandView_->setImage(manager.imageForKey(kArrow));
    // The new pictures may differ in size, and the layout takes its sizes from them.
    setNeedsLayout();
}

// --- Layout

void KNNavigationBar::layoutSubviews() {
    const double width = bounds().width();
    // integral() may change the numbers, so later steps read a placed frame back instead of
    // reusing what they passed in.
    const auto place = [](ui::View& view, const gfx::Rect& frame) { view.setFrame(frame.integral()); };

    if (backButtonEnable_) {
        gfx::Size size = pictureSize(backButton_->currentImage());
        // Without a picture the button would be 0 x 0 and could not be tapped.
        if (size.width == 0 && size.height == 0) {
            size = {49, kBarHeight};
        }
        place(*backButton_, {isCatalog_ ? 0.0 : 5.0, (kBarHeight - size.height) / 2, size.width, size.height});
    }
    place(*backgroundView_, {0, 0, width, kBarHeight});

    const gfx::Size titleSize = gfx::TextMeasure::sizeOfLine(title_, titleLabel_->font());
    titleLabel_->setText(title_);

    // A back button spanning 5 to 54 starts the title at 66; in a catalogue it spans 0 to 49, and
    // the separator's 2 make that 63.
    double titleX = backButtonEnable_ ? backButton_->frame().maxX() + 12 : 60;
    if (isCatalog_ && backButtonEnable_) {
        place(*seperatorImg_, {backButton_->frame().maxX(), 8.25, 2, 27});
        seperatorImg_->setHidden(false);
        titleX += 2;
    }

    double available = width - titleX;
    if (rightButtonEnable_) {
        // A size already set wins, then the picture's, then the background picture's. After the
        // first pass the button has a size, so a later picture does not resize it.
        gfx::Size size = rightButton_->frame().size;
        if (size.width == 0 && size.height == 0) {
            size = pictureSize(rightButton_->currentImage());
        }
        if (size.width == 0 && size.height == 0) {
            size = pictureSize(rightButton_->currentBackgroundImage());
        }
        place(*rightButton_,
              {width - 5 - appendleftoffsize_ - size.width, (kBarHeight - size.height) / 2, size.width, size.height});
        available = rightButton_->frame().x() - titleX;
    } else {
        const size_t count = extendButtons_.size();
        for (size_t i = 0; i < count; ++i) {
            // Walks from the last button, which sits furthest right, towards the first.
            const auto& button = extendButtons_[count - 1 - i];
            // Such a button keeps the frame it was given but still uses up a place in the row, so
            // its neighbours do not close the gap.
            if (button->tag() == kOwnFrameButtonTag) {
                continue;
            }
            gfx::Size size = button->frame().size;
            if (size.width == 0 || size.height == 0) {
                size = pictureSize(button->currentImage());
            }
            // In a width of 320 with two buttons 40 wide, the last gets x 271, its centre 29 from
            // the edge, and the first gets 222, which leaves 9 between them. The step uses each
            // button's own width, so even gaps need equal widths.
            const double x = width - 29 - size.width / 2 - double(i) * (size.width + 9);
            place(*button, {x, (kBarHeight - size.height) / 2, size.width, size.height});
        }
        if (count > 0) {
            // The first button is the leftmost, so the title ends where it begins.
            available = extendButtons_.front()->frame().x() - titleX;
        }
    }

    const gfx::Size arrowSize = pictureSize(expandView_->image());
    if (expandEnable_) {
        // The gap and the arrow are taken off before the title is placed, so a long title is cut
        // short instead of running under the arrow.
        available -= 6 + arrowSize.width;
    }
    titleLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    place(*titleLabel_, {titleX, (kBarHeight - titleSize.height) / 2, available, titleSize.height});

    if (expandEnable_) {
        // The arrow follows the text, not the label's full width: from 66 with 150 available, a
        // title 80 wide puts it at 152, and one 200 wide is cut and puts it at 222.
        const gfx::Rect arrow = gfx::Rect{titleX + std::min(titleSize.width, available) + 6,
                                          (kBarHeight - arrowSize.height) / 2, arrowSize.width, arrowSize.height}
                                    .integral();
        // The arrow may be turned: place it by centre and size, which its turn leaves alone.
        expandView_->setBounds({0, 0, arrow.width(), arrow.height()});
        expandView_->setCenter(arrow.center());
        const gfx::AffineTransform turn = arrowTransform(isExpand_);
        // Set only when it differs, so a layout pass leaves alone an arrow that already has the
        // angle for isExpand_.
        if (!(expandView_->transform() == turn)) {
            expandView_->setTransform(turn);
        }
    }
}
