/*
 * Fills the notices row and works out its height before any cell exists. The height and the
 * label's frame both come from detailSize with the same skin fonts, so a change to the text's
 * width, line limit or gaps has to reach both. The subviews are made on the first setData and kept
 * while the cell is reused; later calls change only the text, its frame and the red dot.
 */
#include "KNClasses/Notifications/KNNTipsNotifyTableItemCell.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/Font.h"
#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>

std::shared_ptr<KNNTipsNotifyTableItemCell> KNNTipsNotifyTableItemCell::create(std::string reuseIdentifier) {
    return std::make_shared<KNNTipsNotifyTableItemCell>(ui::TableViewCellStyle::Default, std::move(reuseIdentifier));
}

KNNTipsNotifyTableItemCell::KNNTipsNotifyTableItemCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundView(ui::ImageView::create(UIImageKNAdditions::middleStretchableImageWithKey("rn_common_cell_bg")));
}

namespace {

constexpr double kTop = 10;
constexpr double kLineGap = 5;
constexpr double kBottom = 8;
constexpr double kTextLeft = 50;
// The arrow's side of the row.
constexpr double kTextRightMargin = 50;

// A styled label's font, for measuring a row before it is made.
gfx::Font styledFont(std::string_view skinKey) {
    // The skin hands out fonts only by styling a label, so a throwaway label is styled and its
    // font read back.
    const auto label = ui::Label::create();
    KCResManager::sharedInstance()->setLabel(label.get(), skinKey);
    return label->font();
}

gfx::Size detailSize(std::string_view message, const gfx::Font& font) {
    // The width is what the two side margins leave, 220 on a screen 320 wide. The huge height
    // leaves the two-line limit as the only bound, matching the limit set on the label.
    return gfx::TextMeasure::size(message, font, {gfx::Screen::size().width - kTextLeft - kTextRightMargin, 1e6},
                                  gfx::LineBreakMode::TruncateTail, 2);
}

} // namespace

double KNNTipsNotifyTableItemCell::heightForItem(const KNMessageNotifyTableItemPtr& item) {
    if (!item) {
        return kRowHeight;
    }
    const double title = gfx::TextMeasure::sizeOfLine(kTitle, styledFont("4ListMainLabel")).height;
    const double detail = detailSize(item->message, styledFont("5ListViceLabel")).height;
    // With a title 18 high and a detail of 16 the sum is 57 and the row stays at 59; a detail of
    // 32 makes it 73.
    return std::max(kRowHeight, kTop + title + kLineGap + detail + kBottom);
}

void KNNTipsNotifyTableItemCell::setData(const KNMessageNotifyTableItemPtr& item) {
    const auto skin = KCResManager::sharedInstance();
    const double screenWidth = gfx::Screen::size().width;
    // The head picture stands for all the fixed subviews: once it exists, the others do too.
    if (!headView_) {
        headView_ = ui::ImageView::create({10, 10, 35, 35});
        headView_->setImage(skin->imageForKey("chatqunmessage"));
        contentView()->addSubview(headView_);
        titleLabel_ = ui::Label::create();
        titleLabel_->setBackgroundColor(gfx::Color::clearColor());
        skin->setLabel(titleLabel_.get(), "4ListMainLabel");
        titleLabel_->setText(std::string(kTitle));
        const gfx::Size size = gfx::TextMeasure::sizeOfLine(kTitle, titleLabel_->font());
        titleLabel_->setFrame({kTextLeft, kTop, size.width, size.height});
        contentView()->addSubview(titleLabel_);
        detailLabel_ = ui::Label::create();
        detailLabel_->setBackgroundColor(gfx::Color::clearColor());
        skin->setLabel(detailLabel_.get(), "5ListViceLabel");
        detailLabel_->setNumberOfLines(2);
        detailLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
        contentView()->addSubview(detailLabel_);
        arrow_ = ui::ImageView::create({screenWidth - 45, 19, 20, 20});
        arrow_->setImage(skin->imageForKey("tips_arrow_icon"));
        contentView()->addSubview(arrow_);
    }
    // Without an item the fixed parts are in place, but the text and the dot keep their last
    // state.
    if (!item) {
        return;
    }
    detailLabel_->setText(item->message);
    const gfx::Size size = detailSize(item->message, detailLabel_->font());
    detailLabel_->setFrame({kTextLeft, titleLabel_->frame().maxY() + kLineGap,
                            screenWidth - kTextLeft - kTextRightMargin, size.height});
    if (!item->isProcessed) {
        if (!redDot_) {
            // Placed within the head picture, so (26, 28) there is (36, 38) in the row. Made only
            // for the first unread notice, then hidden and shown again.
            redDot_ = ui::ImageView::create({26, 28, 15, 15});
            redDot_->setImage(skin->imageForKey("message_center_red_dot"));
            headView_->addSubview(redDot_);
        }
        redDot_->setHidden(false);
    } else {
        clearRedDot();
    }
}

void KNNTipsNotifyTableItemCell::clearRedDot() {
    // There is no dot until an unread notice has been set, so this may be called at any time.
    if (redDot_) {
        redDot_->setHidden(true);
    }
}
