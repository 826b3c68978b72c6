/*
 * Lays out an activity row from one geometry function, blocks, which turns the item, the cell type
 * and a width into three rectangles and the y where the body ends. cellHeight takes only that end
 * and adds the closing part; setObject places the views in the same rectangles. The two agree only
 * while the table's width equals the cell's and both use the same fonts, so a change to spacing or
 * measuring belongs in blocks. Labels and the picture layer are created on first need and kept for
 * later items.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNActivityNewsFeedCell.h"

#include "KNClasses/Floors/NewsFeedModel/KNNActivityFeedItem.h"

#include "core/Skin/KCResManager.h"

#include "platform/gfx/TextMeasure.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::shared_ptr<KNNActivityNewsFeedCell> KNNActivityNewsFeedCell::create(const std::string& identifier) {
    auto cell = std::make_shared<KNNActivityNewsFeedCell>(identifier);
    cell->setUp();
    return cell;
}

// Used for measuring as well as for the label, so the measured size fits the drawn text. The
// fallback keeps measuring possible when the skin has no such font.
gfx::Font KNNActivityNewsFeedCell::descriptionFont() {
    return KCResManager::sharedInstance()->fontForKey("_newsFeedSelfStatus").value_or(gfx::Font::systemFont(15));
}

gfx::Font KNNActivityNewsFeedCell::contentFont() {
    return KCResManager::sharedInstance()
        ->fontForKey("_newsFeedShareLinkContentNoThumbnail")
        .value_or(gfx::Font::systemFont(13));
}

// A block whose data is absent keeps its default empty rectangle and takes no height. With no
// description, picture or content, bottom stays at kHeaderBottom.
KNNActivityNewsFeedCell::Blocks KNNActivityNewsFeedCell::blocks(const KNNActivityFeedItem& item, int32_t cellType,
                                                                double width) {
    Blocks b;
    // Types 2, 3 and 4 start the body at the head column's edge, the rest at 11. With edge 11 in a
    // 320-wide row, the description may be 299 wide: 320 less 11 and the right margin of 10.
    const double edge = cellType == 2 || cellType == 3 || cellType == 4 ? KNNFeedCellFrame::kHeadColumnEdge : 11;
    double y = KNNFeedCellFrame::kHeaderBottom;
    if (!item.activityDescription().empty()) {
        const gfx::Size size = gfx::TextMeasure::size(item.activityDescription(), descriptionFont(),
                                                      {width - edge - 10, std::numeric_limits<double>::infinity()});
        b.description = {edge, y, size.width, size.height};
        // The fraction is dropped so that what follows starts on a whole point: y 50 with a text
        // 18.4 high and the gap of 7 gives 75.4, hence 75. The description's own rectangle keeps
        // its full height.
        y = std::trunc(y + size.height + kDescriptionGap);
    }
    double photoWidth = 0;
    double photoHeight = 0;
    if (item.photoUrl() && !item.photoUrl()->empty()) {
        const auto grid = KNNPhotoLayer::gridForPhotoCount(1);
        photoWidth = grid.photoWidth;
        photoHeight = grid.height;
        b.photo = {edge, y, photoWidth, photoHeight};
    }
    double contentHeight = 0;
    if (!item.content().empty()) {
        // Beside the picture, or from the edge when there is none.
        const double left = photoWidth > 0 ? edge + photoWidth + kContentGap : edge;
        // The width left depends on the picture: with edge 11 and a picture 80 wide, the text
        // starts at 98 and may be 212 wide in a 320 row. Both the five lines and the height of 100
        // limit it.
        const gfx::Size size =
            gfx::TextMeasure::size(item.content(), contentFont(), {width - left - 10, kContentMaxHeight},
                                   gfx::LineBreakMode::WordWrap, kContentMaxLines);
        contentHeight = std::min(kContentMaxHeight, std::trunc(size.height));
        b.content = {left, y, size.width, contentHeight};
    }
    // The text beside the picture can be the taller of the two: the row holds both.
    b.bottom = y + std::max(photoHeight, contentHeight);
    return b;
}

// A null item fails the cast just as one of another kind does. Without a table the width is taken
// as 320.
float KNNActivityNewsFeedCell::cellHeight(ui::TableView* table, const KNNFeedItemPtr& data, int32_t cellType) {
    const auto item = std::dynamic_pointer_cast<KNNActivityFeedItem>(data);
    if (!item) {
        return 8;
    }
    const double width = table ? table->bounds().width() : 320;
    return static_cast<float>(blocks(*item, cellType, width).bottom + KNNFeedCellFrame::closingHeight(cellType));
}

// An item of another kind leaves the row as it was, because the check comes before the base class
// is given the item.
void KNNActivityNewsFeedCell::setObject(const KNNFeedItemPtr& data) {
    const auto item = std::dynamic_pointer_cast<KNNActivityFeedItem>(data);
    if (!item) {
        return;
    }
    KNNNewsFeedCell::setObject(data);
    auto manager = KCResManager::sharedInstance();
    const Blocks b = blocks(*item, newsFeedCellType(), bounds().width());
    if (!item->activityDescription().empty()) {
        if (!activityDescription_) {
            activityDescription_ = ui::Label::create();
            activityDescription_->setBackgroundColor(gfx::Color::clearColor());
            activityDescription_->setNumberOfLines(0);
            activityDescription_->setLineBreakMode(gfx::LineBreakMode::WordWrap);
            activityDescription_->setFont(descriptionFont());
            activityDescription_->setTextColor(
                manager->colorForKey("_newsFeedSelfStatus").value_or(gfx::Color::blackColor()));
        }
        activityDescription_->setText(item->activityDescription());
        activityDescription_->setFrame(b.description);
        contentView()->addSubview(activityDescription_);
    }
    // With interaction off and no click delegate passed below, the picture does not take the tap
    // for itself, and the row's own selection reports the activity.
    if (!photo_) {
        photo_ = KNNPhotoLayer::create();
        photo_->setUserInteractionEnabled(false);
    }
    // The rectangle is filled only when the address is present and not empty, so the other branch
    // can dereference photoUrl without checking again.
    if (b.photo.isEmpty()) {
        // An activity without a picture must not show the previous one's.
        photo_->clearOldData();
    } else {
        photo_->resetWithPhotoURLS({*item->photoUrl()}, "", b.photo.x(), b.photo.y(), nullptr);
        contentView()->addSubview(photo_);
    }
    if (!item->content().empty()) {
        if (!content_) {
            content_ = ui::Label::create();
            content_->setBackgroundColor(gfx::Color::clearColor());
            content_->setNumberOfLines(kContentMaxLines);
            // Measuring used word wrap; drawing cuts the tail instead, so a text longer than five
            // lines ends in an ellipsis.
            content_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
            content_->setFont(contentFont());
            content_->setTextColor(manager->colorForKey("_newsFeedPhotoAlbum").value_or(gfx::Color::white(0.5)));
        }
        content_->setText(item->content());
        content_->setFrame(b.content);
        contentView()->addSubview(content_);
    }
    if (const auto& terminal = item->terminal(); terminal && cellTitleControl()) {
        cellTitleControl()->setTerminal(terminal->name(), taps());
    }
    // The body's end is passed without the closing height, which cellHeight adds on its own side.
    finishLayout(b.bottom);
}

// Either label can still be null here, since each is made only when an item first brings text for
// it.
void KNNActivityNewsFeedCell::changeSkinAction(KCResManager& manager) {
    KNNFeedBodyCell::changeSkinAction(manager);
    for (const auto& label : {content_, activityDescription_}) {
        if (label) {
            label->setBackgroundColor(gfx::Color::clearColor());
        }
    }
}
