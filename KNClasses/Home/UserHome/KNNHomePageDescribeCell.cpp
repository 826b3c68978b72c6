/*
 * Builds the title row and keeps its stripe in step with the skin. create() lays a label on a
 * DescribeCellView as wide as the screen, and changeSkinAction later recolours both from the same
 * skin keys.
 */
#include "KNClasses/Home/UserHome/KNNHomePageDescribeCell.h"

#include "core/Skin/KCResManager.h"

#include "platform/gfx/Screen.h"

void DescribeCellView::setLabel(std::shared_ptr<ui::Label> label) {
    // The former label leaves the view first; otherwise both texts would be drawn over each other.
    if (label_) {
        label_->removeFromSuperview();
    }
    label_ = std::move(label);
    addSubview(label_);
}

void DescribeCellView::changeSkinAction(KCResManager& manager) {
    KNView::changeSkinAction(manager);
    // A skin change may come before setLabel has given the stripe a label.
    if (label_) {
        label_->setShadowColor(manager.shadowColorForKey("_homePageDescribeCellShadow"));
        label_->setTextColor(manager.colorForKey("_homePageDescribeCellColor").value_or(gfx::Color::white(0.4)));
    }
    // A skin without this image leaves the background as it was, so the pattern of the skin before
    // can remain.
    if (const auto pattern = manager.imageForKey("userhome_title_bg")) {
        setBackgroundColor(gfx::Color::patternImage(pattern));
    }
}

KNNHomePageDescribeCell::KNNHomePageDescribeCell(const std::string& identifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, identifier) {}

std::shared_ptr<KNNHomePageDescribeCell> KNNHomePageDescribeCell::create(const std::string& identifier,
                                                                         const std::optional<std::string>& title) {
    auto cell = std::make_shared<KNNHomePageDescribeCell>(identifier);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    // Such a row stays empty and its titleLabel() is null, which callers have to check.
    if (!title) {
        return cell;
    }
    const double width = gfx::Screen::size().width;
    const KCResManager& skin = *KCResManager::sharedInstance();
    auto label = ui::Label::create(gfx::Rect(12, 0, width, kHeight));
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setText(*title);
    label->setFont(gfx::Font::systemFont(12));
    label->setTextColor(skin.colorForKey("_homePageDescribeCellColor").value_or(gfx::Color::white(0.4)));
    label->setShadowOffset(skin.shadowOffSetForKey("_homePageDescribeCellShadow"));
    label->setShadowColor(skin.shadowColorForKey("_homePageDescribeCellShadow"));
    // The stripe takes the skin's pattern at the next skin change; the screens paint the row until then.
    cell->title_ = KNView::make<DescribeCellView>(gfx::Rect(0, 0, width, kHeight));
    cell->title_->setLabel(std::move(label));
    cell->addSubview(cell->title_);
    return cell;
}
