/*
 * Puts an alert panel on the shared dimming window, drops it in from above and takes a button
 * press through the delegate, the button's block and the slide out, in that order. The constructor
 * places the texts, while buttons wait in blocks_ until show lays them out; both advance height_,
 * the running height of the content. Position i in blocks_ becomes tag i + 1, which buttonClicked
 * turns back into an index. Dismissal empties blocks_, and the empty list is what stops later
 * presses and dismissals.
 */
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"

#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/Components/Alert/KVPanelSkin.h"

#include "platform/base/MainThread.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

namespace {

// Width of a button title as the layout measures it: the button font, shrinkable to the minimum size, on one
// clipped line no wider than `width`. No title measures 0.
double buttonTitleWidth(const std::string& title, double width) {
    if (title.empty()) {
        return 0;
    }
    return gfx::TextMeasure::shrinkToFit(title, KVAlertView::buttonFont(), width, KVAlertView::kMinimumButtonFontSize,
                                         gfx::LineBreakMode::Clip)
        .size.width;
}

} // namespace

// ===== Made ready to show

std::shared_ptr<KVAlertView> KVAlertView::alertWithTitle(std::optional<std::string> title,
                                                         std::optional<std::string> message) {
    return create(std::move(title), std::move(message));
}

// The cancel button has to be added before the done button: buttonClicked takes tag 1 as cancel
// and tag 2 as done when hasCancelButton_ is set. Setting the flag and adding the button belong
// together, since neither does the other.
std::shared_ptr<KVAlertView> KVAlertView::alertViewWith(std::optional<std::string> title,
                                                        std::optional<std::string> message,
                                                        std::weak_ptr<KVAlertViewDelegate> delegate,
                                                        bool cancelButton) {
    auto alert = create(std::move(title), std::move(message));
    alert->setDelegate(std::move(delegate));
    if (cancelButton) {
        alert->setHasCancelButton(true);
        alert->setCancelButtonWithTitle(std::string(kCancelTitle), nullptr);
    }
    alert->setDestructiveButtonWithTitle(std::string(kDoneTitle), nullptr);
    return alert;
}

// Passes both blocks on with the standard titles, so a null cancelBlock leaves the done button
// alone on the panel.
std::shared_ptr<KVAlertView> KVAlertView::alertViewWith(std::optional<std::string> title,
                                                        std::optional<std::string> message, Block doneBlock,
                                                        Block cancelBlock) {
    return alertViewWith(std::move(title), std::move(message), std::string(kDoneTitle), std::move(doneBlock),
                         std::string(kCancelTitle), std::move(cancelBlock));
}

std::shared_ptr<KVAlertView> KVAlertView::alertViewWith(std::optional<std::string> title,
                                                        std::optional<std::string> message,
                                                        std::weak_ptr<KVAlertViewDelegate> delegate,
                                                        std::string doneButtonTitle,
                                                        std::optional<std::string> cancelButtonTitle) {
    auto alert = create(std::move(title), std::move(message));
    alert->setDelegate(std::move(delegate));
    // Only a missing title leaves the cancel button out; an empty string still adds one, with no
    // text.
    if (cancelButtonTitle) {
        alert->setHasCancelButton(true);
        alert->setCancelButtonWithTitle(std::move(*cancelButtonTitle), nullptr);
    }
    alert->setDestructiveButtonWithTitle(std::move(doneButtonTitle), nullptr);
    return alert;
}

std::shared_ptr<KVAlertView> KVAlertView::alertViewWith(std::optional<std::string> title,
                                                        std::optional<std::string> message, std::string doneButtonTitle,
                                                        Block doneBlock, std::string cancelButtonTitle,
                                                        Block cancelBlock) {
    auto alert = create(std::move(title), std::move(message));
    // Without a cancel block the flag stays false and the done button becomes the first one, so
    // its tag 1 is reported to a delegate as done.
    if (cancelBlock) {
        alert->setHasCancelButton(true);
        alert->setCancelButtonWithTitle(std::move(cancelButtonTitle), std::move(cancelBlock));
    }
    alert->setDestructiveButtonWithTitle(std::move(doneButtonTitle), std::move(doneBlock));
    return alert;
}

std::shared_ptr<KVAlertView> KVAlertView::create(std::optional<std::string> title, std::optional<std::string> message) {
    // Shared ownership is needed because show, buttonClicked and dismissal call shared_from_this.
    return std::make_shared<KVAlertView>(std::move(title), std::move(message));
}

// ===== Building

KVAlertView::KVAlertView(std::optional<std::string> title, std::optional<std::string> message) {
    base::assertMainThread();
    const auto window = BlockBackground::sharedInstance();
    const gfx::Rect windowFrame = window->bounds();
    const gfx::Size panelSize = panelImage()->size();
    const double width = std::max(panelSize.width, kMinimumPanelSize.width);
    // Rounding down keeps the left edge on a whole number: a panel 284 wide in a window 375 wide
    // starts at 45, not 45.5. The window's height is only provisional; show sets the final one.
    view_ =
        ui::View::create({std::floor((windowFrame.width() - width) / 2), windowFrame.y(), width, windowFrame.height()});
    window->addToMainWindow(view_);
    // The title must come first, since each call places its label at height_ and then moves
    // height_ down.
    addText(title, titleFont());
    addText(message, messageFont());
}

KVAlertView::~KVAlertView() {
    BlockBackground::dropOrphan(view_);
}

void KVAlertView::addText(const std::optional<std::string>& text, const gfx::Font& font) {
    // A missing text takes no room, not even the gap, so the next item moves up into its place.
    if (!text) {
        return;
    }
    const double width = view_->bounds().width() - 2 * kSideMargin;
    const gfx::Size measured = gfx::TextMeasure::size(*text, font, {width, 1000}, gfx::LineBreakMode::WordWrap);
    // Caps the label so that a long text cannot push the buttons down without limit. A message
    // measured 260 high gets a label of 200 and advances height_ by 210, gap included.
    const double height = std::min(measured.height, kMaxTextHeight);
    auto label = ui::Label::create({kSideMargin, height_, width, height});
    label->setFont(font);
    label->setText(*text);
    label->setNumberOfLines(0);
    label->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setTextColor(gfx::Color::white(244.0 / 255, 1));
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setShadowColor(gfx::Color::blackColor());
    label->setShadowOffset({0, -1});
    view_->addSubview(label);
    height_ += height + kTextGap;
}

gfx::ImagePtr KVAlertView::panelImage() const {
    return KVPanelSkin::panelImage(kPanelImageKey);
}

// ===== Buttons

void KVAlertView::addButtonWithTitle(std::string title, std::string_view color, Block block) {
    // Only queues the entry. The button itself is made by layoutButtons, so entries have to be
    // added before show.
    blocks_.push_back({std::move(block), std::move(title), std::string(color)});
}

void KVAlertView::addButtonWithTitle(std::string title, Block block) {
    addButtonWithTitle(std::move(title), kKVButtonColorGray, std::move(block));
}

void KVAlertView::setCancelButtonWithTitle(std::string title, Block block) {
    addButtonWithTitle(std::move(title), kKVButtonColorBlack, std::move(block));
}

void KVAlertView::setDestructiveButtonWithTitle(std::string title, Block block) {
    addButtonWithTitle(std::move(title), kKVButtonColorRed, std::move(block));
}

std::shared_ptr<ui::Button> KVAlertView::buttonAtIndex(int index) const {
    // The lookup finds buttons only after show has created and tagged them; until then the result
    // is null.
    if (!view_ || index < 0) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<ui::Button>(view_->viewWithTag(index + 1));
}

// ===== Showing

void KVAlertView::layoutButtons() {
    const double panelWidth = view_->bounds().width();
    // The 30 is three gaps of 10: left edge, middle and right edge. A panel 284 wide gives half =
    // 127 and full = 264.
    const double half = std::floor((panelWidth - 30) / 2);
    const double full = panelWidth - 2 * kSideMargin;
    bool pairOpen = false;
    const std::weak_ptr<KVAlertView> weak = weak_from_this();
    for (size_t i = 0; i < blocks_.size(); ++i) {
        const KVButtonTriple& triple = blocks_[i];
        gfx::Rect frame{kSideMargin, height_, full, kButtonHeight};
        bool rowClosed = true;
        // Second button of a pair: it keeps the y of the first, because height_ has not moved
        // since. With half = 127 it starts at 147 and ends at 274, leaving 10 on the right.
        if (pairOpen) {
            frame.origin.x = half + 20;
            frame.size.width = half;
            pairOpen = false;
        } else if (i + 1 < blocks_.size()) {
            // Both titles must fit their half with room to spare, below 117 when half is 127;
            // otherwise this button takes a full row and the next one is tested with its own
            // successor. Three short titles thus give one pair and then a full row.
            const double width = buttonTitleWidth(triple.title, full);
            const double nextWidth = buttonTitleWidth(blocks_[i + 1].title, full);
            if (width < half - 10 && nextWidth < half - 10) {
                frame.size.width = half;
                pairOpen = true;
                rowClosed = false;
            }
        } else if (blocks_.size() == 1) {
            // A lone button is its title plus 20, and at least 100 wide. On a panel 284 wide a
            // title of 50 gives 100, centred at x = 92; a title of 250 would need 270, more than
            // the 264 available, so the full row stays.
            const double width = std::max(80.0, buttonTitleWidth(triple.title, full)) + 20;
            if (width < full) {
                frame.origin.x = std::floor((panelWidth - width) / 2);
                frame.size.width = width;
            }
        }

        const auto image = KVPanelSkin::buttonImage(kButtonImagePrefix, triple.color);
        auto button = ui::Button::create(frame);
        button->titleLabel()->setFont(buttonFont());
        button->titleLabel()->setMinimumFontSize(kMinimumButtonFontSize);
        button->titleLabel()->setTextAlignment(gfx::TextAlignment::Center);
        button->titleLabel()->setShadowOffset({0, -1});
        button->setBackgroundColor(gfx::Color::clearColor());
        button->setTag(int(i) + 1);
        if (image) {
            // Adding 1 before halving rounds an odd width up: a picture 41 wide gets a left cap of
            // 21.
            button->setBackgroundImage(image->stretchable(int(image->size().width + 1) / 2, 0));
        }
        button->setTitleColor(gfx::Color::whiteColor());
        button->setTitleShadowColor(gfx::Color::blackColor());
        button->setTitle(triple.title);
        // The handler holds the alert weakly, since the alert owns the panel and the panel owns
        // the button. A strong pointer here would keep all three alive for good.
        button->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(weak, [tag = int(i) + 1](KVAlertView& self, ui::Control&) { self.buttonClicked(tag); }));
        view_->addSubview(button);
        // The first button of a pair leaves the row open, so height_ advances once for the two.
        if (rowClosed) {
            height_ += kRowHeight;
        }
    }
    // Also the highest tag in use, which show relies on when it moves the buttons.
    buttonCount_ = blocks_.size();
}

double KVAlertView::targetCenterY() const {
    // Aims 20 below the middle because the settling step then lifts the panel by kSettleDistance,
    // also 20. In a window 480 high the centre goes to 260 and rests at 240. An override has to
    // allow for the same lift.
    return std::floor(BlockBackground::sharedInstance()->bounds().height() / 2) + 20;
}

void KVAlertView::show() {
    base::assertMainThread();
    // shown_ is not reset here, so repeated calls cannot lay the buttons out twice.
    if (!view_ || shown_) {
        return;
    }
    shown_ = true;
    layoutButtons();
    height_ += kTextGap;

    const auto image = panelImage();
    // When the content is shorter than the picture, or than the minimum of 150, the panel is made
    // that tall and only the buttons move down; the texts stay at the top. One button without
    // texts gives 16 + 54 + 10 = 80, so the button moves by 70, from 16 to 86.
    const double imageHeight = std::max(image->size().height, kMinimumPanelSize.height);
    if (height_ < imageHeight) {
        const double shift = imageHeight - height_;
        for (size_t tag = 1; tag <= buttonCount_; ++tag) {
            if (auto button = view_->viewWithTag(int(tag))) {
                auto frame = button->frame();
                frame.origin.y += shift;
                button->setFrame(frame);
            }
        }
        height_ = imageHeight;
    }
    const gfx::Rect panelFrame = view_->frame();
    // Starts directly above the window's top edge, with the final height. This must come after the
    // adjustment above and before the background is made, because the background copies the
    // panel's bounds.
    view_->setFrame({panelFrame.x(), -height_, panelFrame.width(), height_});

    auto background = ui::ImageView::create(view_->bounds());
    background->setImage(KVPanelSkin::stretchedPanel(image, kPanelLeftCap, kPanelTopCap));
    background->setContentMode(ui::ContentMode::ScaleToFill);
    // Index 0 keeps the picture behind the texts and buttons that are already there.
    view_->insertSubview(background, 0);

    const auto window = BlockBackground::sharedInstance();
    window->keepAlive(shared_from_this());
    const gfx::Point target{view_->center().x, targetCenterY()};
    const auto panel = view_;
    ui::View::animate(
        kShowDuration, 0, ui::AnimationOptionCurveEaseOut,
        [&] {
            window->setAlpha(1.0);
            panel->setCenter(target);
        },
        [weak = std::weak_ptr<ui::View>(panel)](bool) {
            ui::View::animate(kSettleDuration, base::bindWeak(weak, [](ui::View& panel) {
                                  auto center = panel.center();
                                  center.y -= kSettleDistance;
                                  panel.setCenter(center);
                              }));
        });
}

void KVAlertView::buttonClicked(int tag) {
    // Presses that arrive while the panel slides away would tell the delegate a second time.
    if (blocks_.empty()) {
        return;
    }
    // Keeps the alert alive through the delegate calls, which may drop the last other pointer to
    // it.
    const auto self = shared_from_this();
    if (auto delegate = delegate_.lock()) {
        // With a cancel button the first press asks the cancel operation, and an answer of false
        // falls through to done. Without one the condition skips the cancel call and goes straight
        // to done.
        if (tag == 1) {
            if (!(hasCancelButton_ && delegate->commonAlertViewCancel(*this))) {
                delegate->commonAlertViewDone(*this);
            }
        } else if (tag == 2 && hasCancelButton_) {
            // The second button is reported only when the first is the cancel button. Other
            // buttons reach just their own block.
            delegate->commonAlertViewDone(*this);
        }
    }
    // Runs after the delegate, so the block comes second. If the delegate has already dismissed
    // the alert, blocks_ is empty and this call does nothing.
    dismissWithClickedButtonIndex(tag - 1, true);
}

void KVAlertView::dismissWithClickedButtonIndex(int index, bool animated) {
    base::assertMainThread();
    // An alert without buttons has no valid index, so this method cannot close it.
    if (index < 0 || size_t(index) >= blocks_.size()) {
        return;
    }
    const auto self = shared_from_this();
    // Copied so that the callable survives changes to blocks_ made while it runs.
    const Block block = blocks_[size_t(index)].block;
    if (block) {
        block();
    }
    // Marks the alert as dismissed: from here buttonClicked sees an empty list and any index is
    // out of range. The buttons on the panel remain visible during the slide.
    blocks_.clear();
    if (!view_) {
        return;
    }
    if (!animated) {
        cleanUp();
        return;
    }
    const auto panel = view_;
    const std::weak_ptr<KVAlertView> weak = self;
    ui::View::animate(
        kSettleDuration, 0, ui::AnimationOptionNone,
        [&] {
            auto center = panel->center();
            // Dips by the settle distance first, undoing the lift made by show, before the panel
            // leaves upwards.
            center.y += kSettleDistance;
            panel->setCenter(center);
        },
        [weak](bool) {
            const auto alert = weak.lock();
            // The alert may have gone, or lost its panel, during the dip; then nothing is left to
            // slide.
            if (!alert || !alert->view_) {
                return;
            }
            const auto panel = alert->view_;
            ui::View::animate(
                kHideDuration, 0, ui::AnimationOptionCurveEaseIn,
                [&] {
                    auto frame = panel->frame();
                    // Places the bottom edge exactly at the window's top, so the whole panel is
                    // out of sight whatever its height.
                    frame.origin.y = -frame.height();
                    panel->setFrame(frame);
                    BlockBackground::sharedInstance()->reduceAlphaIfEmpty();
                },
                base::bindWeak(weak, [](KVAlertView& alert, bool) { alert.cleanUp(); }));
        });
}

void KVAlertView::cleanUp() {
    // Both ways of dismissing end here: at once without animation, otherwise when the upward slide
    // has finished.
    BlockBackground::sharedInstance()->finishPanel(view_, this);
}
