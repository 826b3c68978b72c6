/*
 * Lays out a content view that fills the header and a label that is built only when it is first
 * asked for. The label sits inside the content view, and building it requests a layout pass, since
 * layoutSubviews is where it gets its frame.
 */
#include "platform/ui/TableViewHeaderFooterView.h"

#include "platform/gfx/Font.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
constexpr double kTextInset = 15;
constexpr double kBottomGap = 6;
} // namespace

std::shared_ptr<TableViewHeaderFooterView> TableViewHeaderFooterView::create(std::string reuseIdentifier) {
    return std::make_shared<TableViewHeaderFooterView>(std::move(reuseIdentifier));
}

TableViewHeaderFooterView::TableViewHeaderFooterView(std::string reuseIdentifier)
    : reuseIdentifier_(std::move(reuseIdentifier)), contentView_(View::create()) {
    contentView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    addSubview(contentView_);
}

TableViewHeaderFooterView::~TableViewHeaderFooterView() = default;

const LabelPtr& TableViewHeaderFooterView::textLabel() {
    if (!textLabel_) {
        textLabel_ = Label::create();
        textLabel_->setBackgroundColor(std::nullopt);
        textLabel_->setFont(gfx::Font::boldSystemFont(14));
        textLabel_->setTextColor(gfx::Color::white(0.25));
        contentView_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

void TableViewHeaderFooterView::layoutSubviews() {
    contentView_->setFrame(bounds().offsetBy(-bounds().x(), -bounds().y()));
    if (!textLabel_) {
        return;
    }
    const gfx::Size size = contentView_->bounds().size;
    const double lineHeight = std::ceil(textLabel_->font().lineHeight());
    // In a height of 40 with a line of 17, the label starts at 17 when bottom aligned (40 - 17 -
    // 6) and at 11.5 when centred. A view shorter than the line gives a negative y, which is
    // raised to 0 below.
    const double y = bottomAligned_ ? size.height - lineHeight - kBottomGap : (size.height - lineHeight) / 2;
    textLabel_->setFrame({kTextInset, std::max(0.0, y), std::max(0.0, size.width - 2 * kTextInset), lineHeight});
}

} // namespace ui
