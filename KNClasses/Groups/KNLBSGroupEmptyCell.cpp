/*
 * Builds a list row with a picture at the left and up to two lines of text beside it, above a thin
 * separator. The constructor adds only the separator; setEmptyCellImage adds the parts it is
 * given, and layoutSubviews keeps the picture in place afterwards.
 */
#include "KNClasses/Groups/KNLBSGroupEmptyCell.h"

#include "core/Skin/KCResManager.h"

#include "platform/gfx/TextMeasure.h"
#include "platform/ui/ImageView.h"

namespace {

constexpr gfx::Rect kImageFrame{15, 5, 35, 35};
constexpr double kTextLeft = 65;
constexpr double kTextHeight = 20;

// Made once; each fill puts it at `top` with the size of its text on one line within the row less 95 points.
void placeEmptyLabel(std::shared_ptr<ui::Label>& label, ui::View& parent, double rowWidth, std::string_view key,
                     const std::string& text, double top) {
    // The label is taken by reference, so the first call fills the caller's member. The skin
    // styles it before the text is measured below, because the measuring uses its font.
    if (!label) {
        label = ui::Label::create();
        label->setBackgroundColor(gfx::Color::clearColor());
        label->setNumberOfLines(1);
        label->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
        KCResManager::sharedInstance()->setLabel(label.get(), key);
        parent.addSubview(label);
    }
    const gfx::Size size =
        gfx::TextMeasure::sizeForWidth(text, label->font(), rowWidth - 95, gfx::LineBreakMode::TruncateTail);
    // In a row 320 wide the text gets at most 225 points, from x = 65 to 290. The height is capped
    // at 20.
    label->setFrame({kTextLeft, top, size.width, std::min(size.height, kTextHeight)});
    label->setText(text);
}

} // namespace

std::shared_ptr<KNLBSGroupEmptyCell> KNLBSGroupEmptyCell::create(std::string reuseIdentifier) {
    return std::make_shared<KNLBSGroupEmptyCell>(ui::TableViewCellStyle::Default, std::move(reuseIdentifier));
}

KNLBSGroupEmptyCell::KNLBSGroupEmptyCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    auto separator = ui::ImageView::create({0, 46, 320, 1});
    separator->setImage(KCResManager::sharedInstance()->imageForKey("chatcelline"));
    contentView()->addSubview(separator);
}

void KNLBSGroupEmptyCell::setEmptyCellImage(gfx::ImagePtr image, const std::string& title, const std::string& extra) {
    if (image) {
        hasImage_ = true;
        imageView()->setImage(std::move(image));
        imageView()->setFrame(kImageFrame);
    }
    // The width is read at the time of the call; layoutSubviews doesn't measure the labels again,
    // so a row that changes its width needs another call.
    if (!title.empty()) {
        placeEmptyLabel(title_, *contentView(), bounds().width(), "chatusername", title, 5);
    }
    if (!extra.empty()) {
        placeEmptyLabel(extra_, *contentView(), bounds().width(), "5ListViceLabel", extra, 35);
    }
}

void KNLBSGroupEmptyCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    // The cell's own layout would move the picture to its standard place.
    if (hasImage_) {
        imageView()->setFrame(kImageFrame);
    }
}
