/*
 * Stacks a check mark, a caption and a covering button, and keeps the marked state apart from the
 * touches. Taps reach only the actions registered through addTarget; the picture changes when the
 * owner calls setIsMarked.
 */
#include "KNClasses/Floors/Components/Widgets/KNMarkControl.h"

#include "core/Skin/KCResManager.h"

namespace {

constexpr double kMarkSide = 21;
constexpr double kMarkInset = 3;

} // namespace

std::shared_ptr<KNMarkControl> KNMarkControl::create(const gfx::Rect& frame, const std::string& markLabelText) {
    return std::make_shared<KNMarkControl>(frame, markLabelText);
}

// The parts are placed once, from the frame passed in, so a width of 0 here leaves the covering
// button with no area to touch.
KNMarkControl::KNMarkControl(const gfx::Rect& frame, const std::string& markLabelText) : ui::View(frame) {
    setBackgroundColor(gfx::Color::clearColor());
    auto skin = KCResManager::sharedInstance();

    markBtn_ = ui::Button::create({kMarkInset, kMarkInset, kMarkSide, kMarkSide});
    markBtn_->setImage(skin->imageForKey("userguide_recommend_bigmark_bg"), ui::ControlStateNormal);
    markBtn_->setImage(skin->imageForKey("userguide_recommend_bigmark"), ui::ControlStateSelected);
    addSubview(markBtn_);

    const gfx::Rect markFrame = markBtn_->frame();
    // The caption starts where the mark ends, at 24, and runs to the control's right edge: a width
    // of 120 leaves it 96. It sits one point higher than the mark.
    markLabel_ =
        ui::Label::create({markFrame.maxX(), markFrame.y() - 1, frame.width() - kMarkSide - kMarkInset, kMarkSide});
    markLabel_->setBackgroundColor(gfx::Color::clearColor());
    markLabel_->setFont(gfx::Font::systemFont(13));
    markLabel_->setTextColor(gfx::Color::white(113.0 / 255));
    markLabel_->setShadowColor(gfx::Color::white(1, 0.95));
    markLabel_->setShadowOffset({0, 1});
    markLabel_->setText(markLabelText);
    addSubview(markLabel_);

    // Last, so it lies over the mark and the caption and takes every touch.
    eventBtn_ = ui::Button::create({0, 0, frame.width(), frame.height()});
    addSubview(eventBtn_);
}

KNMarkControl::~KNMarkControl() = default;

void KNMarkControl::addTarget(ui::Control::TargetOwner owner, uint32_t events, ui::Control::Action action) {
    eventBtn_->addTarget(owner, events, std::move(action));
}

// Stores the state and switches the mark between its normal and selected pictures. No action is
// called, so an owner may call this from its own tap action without a loop.
void KNMarkControl::setIsMarked(bool marked) {
    isMarked_ = marked;
    markBtn_->setSelected(marked);
}
