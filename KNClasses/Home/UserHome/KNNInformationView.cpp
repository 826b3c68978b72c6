/*
 * Lays out a form row: a title at the left and, to its right, either text lines the row makes
 * itself or views handed in by the caller. The orientation given at creation fixes the title's
 * height and the way updateRightView places its views. Both update methods work out the row's size
 * from its content, set the frame and only then replace the background image view. setImage puts
 * its pictures on the background present at that time.
 */
#include "KNClasses/Home/UserHome/KNNInformationView.h"

#include "core/Skin/KCResManager.h"

#include "platform/gfx/Screen.h"
#include "platform/ui/ImageView.h"

#include <algorithm>

namespace {

constexpr double kTitleLeft = 13;
constexpr double kTitleWidth = 90;
constexpr double kTop = 15;
constexpr double kLineLeft = 91;
constexpr double kLineWidth = 188;
constexpr double kLineGap = 10;
constexpr double kBottom = 5;
constexpr double kColumnLeft = 104;

// Rounded up, so that a label is no lower than its font's line and stacked lines start at whole
// points.
double lineHeight(double size) {
    return std::ceil(gfx::Font::systemFont(size).lineHeight());
}

} // namespace

// A horizontal title spans the minimum row height of 43 from the top edge; a vertical one is a
// single line starting 15 down. The right-hand offset moves by half of what the screen has beyond
// 304 points: at 320 wide it is 91 + 8 = 99.
KNNInformationView::KNNInformationView(const gfx::Rect& frame, int origetation)
    : KNNProfileHighlightView(frame), origetation_(origetation),
      rightViewLeftOffset_(kLineLeft + (gfx::Screen::size().width - 304) / 2) {
    const KCResManager& skin = *KCResManager::sharedInstance();
    const double height = origetation == kHorizontal ? kMinimumHeight : lineHeight(15);
    leftLabel_ = ui::Label::create({kTitleLeft, origetation == kHorizontal ? 0 : kTop, kTitleWidth, height});
    leftLabel_->setFont(gfx::Font::systemFont(15));
    leftLabel_->setTextColor(skin.colorForKey("profileHeaderColor").value_or(gfx::Color::white(0.3)));
    leftLabel_->setBackgroundColor(gfx::Color::clearColor());
    leftLabel_->setTextAlignment(gfx::TextAlignment::Left);
    leftLabel_->setClipsToBounds(true);
    addSubview(leftLabel_);
}

std::shared_ptr<KNNInformationView> KNNInformationView::create(const gfx::Rect& frame, int origetation) {
    return KNView::make<KNNInformationView>(frame, origetation);
}

void KNNInformationView::updateRightLabel(const std::vector<std::string>& texts) {
    // The row's view keeps showing its subviews whatever the array holds, so the old labels must
    // leave it before the array is cleared.
    for (const auto& label : rightViewArray_) {
        label->removeFromSuperview();
    }
    rightViewArray_.clear();
    const KCResManager& skin = *KCResManager::sharedInstance();
    const double line = lineHeight(13);
    double y = kTop;
    for (const std::string& text : texts) {
        auto label = ui::Label::create({kLineLeft, y, kLineWidth, line});
        label->setFont(gfx::Font::systemFont(13));
        label->setTextColor(skin.colorForKey("profileRowColor").value_or(gfx::Color::white(0.2)));
        label->setBackgroundColor(gfx::Color::clearColor());
        label->setTextAlignment(gfx::TextAlignment::Left);
        label->setText(text);
        addSubview(label);
        rightViewArray_.push_back(std::move(label));
        y += line + kLineGap;
    }
    // y already includes the gap after the last line. With a line height of 16, one text gives 15
    // + 26 + 5 = 46 and two give 72.
    const double height = texts.empty() ? kMinimumHeight : std::max(kMinimumHeight, y + kBottom);
    gfx::Rect frame = this->frame();
    frame.size.height = height;
    setFrame(frame);
    insertBgView(frame.width(), height);
}

void KNNInformationView::updateRightView(const std::vector<ui::ViewPtr>& views) {
    gfx::Rect frame = this->frame();
    if (origetation_ == kHorizontal) {
        double x = rightViewLeftOffset_;
        for (const auto& view : views) {
            const gfx::Size size = view->frame().size;
            view->setFrame({x, (frame.height() - size.height) / 2, size.width, size.height});
            addSubview(view);
            x += size.width;
        }
        // The row widens when the views run past it but does not narrow: from 99, two views of 120
        // end at 339, so a 304-point row becomes 339 wide.
        frame.size.width = std::max(frame.width(), x);
    } else {
        double y = kTop;
        for (const auto& view : views) {
            const gfx::Size size = view->frame().size;
            view->setFrame({kColumnLeft, y, size.width, size.height});
            addSubview(view);
            y += size.height;
        }
        // The height follows the views alone and may shrink: views of 30 and 20 end at 15 + 50 =
        // 65, while a single one of 20 gives 43.
        frame.size.height = std::max(kMinimumHeight, y);
    }
    setFrame(frame);
    insertBgView(frame.width(), frame.height());
}

void KNNInformationView::insertBgView(double, double) {
    if (backgroundImageView()) {
        backgroundImageView()->removeFromSuperview();
    }
    insertBackgroundImageView();
}

void KNNInformationView::setImage(gfx::ImagePtr image, gfx::ImagePtr highlighted) {
    // The images need a view to go to, so a background is put in first when there is none yet.
    if (!backgroundImageView()) {
        insertBackgroundImageView();
    }
    backgroundImageView()->setImage(std::move(image));
    backgroundImageView()->setHighlightedImage(std::move(highlighted));
    backgroundImageView()->setUserInteractionEnabled(true);
}
