/*
 * Puts an action sheet panel on the shared dimming window, fills it with buttons and slides it up
 * and down. The constructor places the panel and any title; the add and set methods only queue
 * entries in blocks_, and showInView turns these into buttons stacked at height_, the running
 * height of the content. A press travels from the button's tag to the entry in blocks_, runs its
 * block and then dismisses the sheet. The flags shown_ and dismissing_ are set once and not reset
 * here, so one sheet serves one showing.
 */
#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"

#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/Components/Alert/KVPanelSkin.h"

#include "platform/base/MainThread.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Touch.h"

#include <algorithm>

// A shared_ptr must own the sheet: showing and dismissing call shared_from_this, which throws
// std::bad_weak_ptr otherwise.
std::shared_ptr<KVActionSheet> KVActionSheet::sheetWithTitle(std::optional<std::string> title) {
    return std::make_shared<KVActionSheet>(std::move(title));
}

KVActionSheet::KVActionSheet(std::optional<std::string> title) {
    base::assertMainThread();
    const auto window = BlockBackground::sharedInstance();
    view_ = ui::View::create(window->bounds());
    window->addToMainWindow(view_);
    // Without a title height_ stays at kTopMargin, so the first button starts at 15. An empty
    // string still counts as a title and gets a label.
    if (!title) {
        return;
    }
    const double width = view_->bounds().width() - 2 * kSideMargin;
    const double height =
        gfx::TextMeasure::size(*title, titleFont(), {width, 1000}, gfx::LineBreakMode::WordWrap).height;
    auto label = ui::Label::create({kSideMargin, height_, width, height});
    label->setFont(titleFont());
    label->setText(*title);
    label->setNumberOfLines(0);
    label->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    label->setTextColor(gfx::Color::whiteColor());
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setShadowColor(gfx::Color::blackColor());
    label->setShadowOffset({0, -1});
    view_->addSubview(label);
    // Moves the next free y below the title: a title measured 22 high takes height_ from 15 to 42.
    height_ += height + kTitleGap;
}

KVActionSheet::~KVActionSheet() {
    BlockBackground::dropOrphan(view_);
}

// ===== Buttons

void KVActionSheet::addButtonWithTitle(std::string title, std::string_view color, Block block, int index) {
    KVButtonTriple triple{std::move(block), std::move(title), std::string(color)};
    // With three entries queued, index 1 makes the new one second, while 3 or -1 appends it. Queue
    // entries before showing: the tags given to buttons then are positions in this list, and a
    // later insertion would shift them.
    if (index < 0 || size_t(index) >= blocks_.size()) {
        blocks_.push_back(std::move(triple));
    } else {
        blocks_.insert(blocks_.begin() + index, std::move(triple));
    }
}

void KVActionSheet::addButtonWithTitle(std::string title, Block block) {
    addButtonWithTitle(std::move(title), kKVButtonColorGray, std::move(block), -1);
}

void KVActionSheet::addButtonWithTitle(std::string title, int index, Block block) {
    addButtonWithTitle(std::move(title), kKVButtonColorGray, std::move(block), index);
}

void KVActionSheet::setCancelButtonWithTitle(std::string title, Block block) {
    addButtonWithTitle(std::move(title), kKVButtonColorBlack, std::move(block), -1);
}

void KVActionSheet::setCancelButtonWithTitle(std::string title, int index, Block block) {
    addButtonWithTitle(std::move(title), kKVButtonColorBlack, std::move(block), index);
}

void KVActionSheet::setDestructiveButtonWithTitle(std::string title, Block block) {
    addButtonWithTitle(std::move(title), kKVButtonColorRed, std::move(block), -1);
}

void KVActionSheet::setDestructiveButtonWithTitle(std::string title, int index, Block block) {
    addButtonWithTitle(std::move(title), kKVButtonColorRed, std::move(block), index);
}

std::shared_ptr<ui::Button> KVActionSheet::buttonAtIndex(int index) const {
    // Index 0 is looked up as tag 1. The cast yields null when no button carries the tag, as
    // before the sheet is shown.
    if (!view_ || index < 0) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<ui::Button>(view_->viewWithTag(index + 1));
}

// ===== Showing

void KVActionSheet::showInView(const ui::ViewPtr& view) {
    showInView(view, true);
}

void KVActionSheet::showInView(const ui::ViewPtr& view, bool easyDismiss) {
    (void)view;
    base::assertMainThread();
    // A second call would otherwise stack another set of buttons under the first.
    if (!view_ || shown_) {
        return;
    }
    shown_ = true;
    easyDismiss_ = easyDismiss;
    const auto window = BlockBackground::sharedInstance();
    const double panelWidth = view_->bounds().width();
    // The handlers hold the sheet weakly. A strong pointer would close a circle from sheet to
    // panel to button and back, and the sheet would never be freed.
    const std::weak_ptr<KVActionSheet> weak = weak_from_this();

    for (size_t i = 0; i < blocks_.size(); ++i) {
        const KVButtonTriple& triple = blocks_[i];
        const auto image = KVPanelSkin::buttonImage(kButtonImagePrefix, triple.color);
        // height_ is the top of this row, and kRowHeight leaves 10 between buttons 45 high.
        // Without a title, two buttons stand at 15 and 70 and height_ ends at 125.
        auto button = ui::Button::create({kSideMargin, height_, panelWidth - 2 * kSideMargin, kButtonHeight});
        button->titleLabel()->setFont(buttonFont());
        button->titleLabel()->setMinimumFontSize(kMinimumButtonFontSize);
        button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        button->titleLabel()->setTextAlignment(gfx::TextAlignment::Center);
        button->setBackgroundColor(gfx::Color::clearColor());
        button->setTag(int(i) + 1);
        if (image) {
            button->setBackgroundImage(image->stretchable(int(image->size().width) / 2, 0));
        }
        const bool lightTitle = triple.color == kKVButtonColorBlack || triple.color == kKVButtonColorRed;
        button->setTitleColor(lightTitle ? gfx::Color::whiteColor() : gfx::Color::blackColor());
        button->setTitle(triple.title);
        button->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(weak, [tag = int(i) + 1](KVActionSheet& self, ui::Control&) { self.buttonClicked(tag); }));
        view_->addSubview(button);
        height_ += kRowHeight;
    }

    auto background = ui::ImageView::create(view_->bounds());
    const auto image = KVPanelSkin::panelImage(kPanelImageKey);
    background->setImage(KVPanelSkin::stretchedPanel(image, 0, kPanelTopCap));
    background->setContentMode(ui::ContentMode::ScaleToFill);
    // Index 0 puts the picture behind the title and the buttons, which were added earlier.
    view_->insertSubview(background, 0);

    const gfx::Rect frame = view_->frame();
    // The height is known only after the loop. The panel now gets its final size and waits just
    // below the window's bottom edge.
    view_->setFrame({frame.x(), window->bounds().height(), frame.width(), height_ + kBottomMargin});
    background->setFrame(view_->bounds());

    if (easyDismiss_) {
        tapGesutre_ = ui::TapGestureRecognizer::create(base::bindWeak(
            weak, [](KVActionSheet& self, ui::TapGestureRecognizer&) { self.dismissWithAnimated(true); }));
        tapGesutre_->setDelegate(weak);
        window->addGestureRecognizer(tapGesutre_);
    }

    window->keepAlive(shared_from_this());
    const auto panel = view_;
    // The panel rises by its full height, then sinks by kSettleDistance, which equals
    // kBottomMargin. Two buttons without a title make it 135 high: in a window 480 high its top
    // goes from 480 to 345 and rests at 355, leaving the lowest 10 beyond the edge.
    const double rise = height_ + kBottomMargin;
    ui::View::animate(
        kShowDuration, 0, ui::AnimationOptionCurveEaseOut,
        [&] {
            window->setAlpha(1.0);
            auto center = panel->center();
            center.y -= rise;
            panel->setCenter(center);
        },
        [weakPanel = std::weak_ptr<ui::View>(panel)](bool) {
            ui::View::animate(kSettleDuration, 0, ui::AnimationOptionAllowUserInteraction, [weakPanel] {
                if (auto panel = weakPanel.lock()) {
                    auto center = panel->center();
                    center.y += kSettleDistance;
                    panel->setCenter(center);
                }
            });
        });
}

bool KVActionSheet::shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) {
    (void)recognizer;
    if (!view_) {
        return false;
    }
    const auto window = BlockBackground::sharedInstance();
    // Touches on the panel are refused, so pressing a button or the title does not also count as a
    // tap that closes the sheet.
    return !view_->frame().contains(touch.locationInView(window.get()));
}

void KVActionSheet::buttonClicked(int tag) {
    // A second press while the sheet slides away would run a block twice.
    if (dismissing_) {
        return;
    }
    // Holds the sheet until this method returns, even if the block drops the last other pointer to
    // it.
    const auto self = shared_from_this();
    if (tag >= 1 && size_t(tag - 1) < blocks_.size()) {
        // A copy stays valid if the block changes blocks_ while it runs. If the block dismisses
        // the sheet itself, the call below finds dismissing_ set and returns.
        const Block block = blocks_[size_t(tag - 1)].block;
        if (block) {
            block();
        }
    }
    dismissWithAnimated(dismissAnimated_);
}

void KVActionSheet::dismissWithAnimated(bool animated) {
    base::assertMainThread();
    if (dismissing_ || !view_) {
        return;
    }
    dismissing_ = true;
    const auto self = shared_from_this();
    const auto window = BlockBackground::sharedInstance();
    // The recogniser was added to the shared window, not to the panel, so removing the panel would
    // not take it away.
    if (tapGesutre_) {
        window->removeGestureRecognizer(tapGesutre_);
    }
    if (!animated) {
        cleanUp();
        return;
    }
    const auto panel = view_;
    const std::weak_ptr<KVActionSheet> weak = self;
    ui::View::animate(
        kHideDuration, 0, ui::AnimationOptionCurveEaseIn,
        [&] {
            auto center = panel->center();
            // One full height is enough to clear the edge from the resting place: a panel 135 high
            // resting at 355 ends at 490 in a window 480 high.
            center.y += panel->frame().height();
            panel->setCenter(center);
            window->reduceAlphaIfEmpty();
        },
        base::bindWeak(weak, [](KVActionSheet& sheet, bool) { sheet.cleanUp(); }));
}

void KVActionSheet::cleanUp() {
    BlockBackground::sharedInstance()->finishPanel(view_, this);
}
