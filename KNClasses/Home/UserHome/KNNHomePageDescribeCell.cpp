#include "KNClasses/Home/UserHome/KNNHomePageDescribeCell.h"

#include "core/Skin/KCResManager.h"

KNNHomePageDescribeCell::KNNHomePageDescribeCell(const std::string& identifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, identifier) {}

std::shared_ptr<KNNHomePageDescribeCell> KNNHomePageDescribeCell::create(const std::string& identifier,
                                                                         const std::string& title) {
    auto cell = std::make_shared<KNNHomePageDescribeCell>(identifier);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->title_ = ui::Label::create();
    cell->title_->setBackgroundColor(gfx::Color::clearColor());
    KCResManager::getInstance()->setLabel(cell->title_.get(), "_homePageDescribeCellColor");
    cell->title_->setFont(gfx::Font::systemFont(13));
    cell->title_->setText(title);
    cell->contentView()->addSubview(cell->title_);
    return cell;
}

void KNNHomePageDescribeCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    title_->setFrame(gfx::Rect(10, 0, bounds().width() - 20, bounds().height()));
}
