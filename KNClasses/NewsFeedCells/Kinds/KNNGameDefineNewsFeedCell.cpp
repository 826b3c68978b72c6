/*
 * Lays a game's feed out as one column of blocks and takes the row height from the same layout.
 * cellHeight and setObject both turn the item into texts with gameTexts and pass them to stacked,
 * so height and drawing agree as long as both get the same width and cell type.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNGameDefineNewsFeedCell.h"

#include "KNClasses/Floors/NewsFeedModel/KNNGameDefineFeedItem.h"

#include <cmath>

std::shared_ptr<KNNGameDefineNewsFeedCell> KNNGameDefineNewsFeedCell::create(const std::string& identifier) {
    auto cell = std::make_shared<KNNGameDefineNewsFeedCell>(identifier);
    cell->setUp();
    return cell;
}

KNNPlayingApplicationsNewsFeedCell::AppTexts KNNGameDefineNewsFeedCell::gameTexts(const KNNGameDefineFeedItem& item) {
    return {item.action(),      item.appName(), item.appIcon(), clipString(item.appDescription(), kDescriptionLimit),
            item.playerCount(), item.terminal()};
}

KNNPlayingApplicationsNewsFeedCell::Blocks KNNGameDefineNewsFeedCell::stacked(const AppTexts& texts, int32_t cellType,
                                                                              double width) {
    Blocks b = headBlocks(texts, cellType, width);
    const double column = appEdge(cellType) + 11;
    // y is the top of the next block, and a block without content leaves it alone. Each step is
    // cut to whole points: a picture at 60 moves y to 60 + 150 + 7 = 217.
    double y = b.column;
    if (!texts.summary.empty()) {
        // With the column at 80 and a width of 320, the text is measured within 320 - 82 - 10 =
        // 228 points.
        const gfx::Size size = summarySize(texts.summary, width - (column + 2) - 10);
        b.summary = {column, y, size.width + 2, size.height + 7};
        y = std::trunc(b.summary.maxY() + 7);
    }
    // Only a picture that shows takes its room, so the row never holds an empty square.
    if (!texts.icon.empty()) {
        b.icon = {column, y, kPictureSide, kPictureSide};
        y = std::trunc(y + kPictureSide + 7);
    }
    if (texts.playerCount > 0) {
        const gfx::Size size = countSize(texts.playerCount, width - column - 10);
        b.count = {column, y, size.width, size.height};
        // The last block adds no gap; cellHeight puts closingHeight under it.
        y = std::trunc(y + size.height);
    }
    b.bottom = y;
    return b;
}

float KNNGameDefineNewsFeedCell::cellHeight(ui::TableView* table, const KNNFeedItemPtr& data, int32_t cellType) {
    const auto item = std::dynamic_pointer_cast<KNNGameDefineFeedItem>(data);
    if (!item) {
        return 0;
    }
    // setObject lays out at the cell's own width, so the table's must match it.
    const double width = table ? table->bounds().width() : 320;
    return static_cast<float>(stacked(gameTexts(*item), cellType, width).bottom +
                              KNNFeedCellFrame::closingHeight(cellType));
}

void KNNGameDefineNewsFeedCell::setObject(const KNNFeedItemPtr& data) {
    const auto item = std::dynamic_pointer_cast<KNNGameDefineFeedItem>(data);
    if (!item) {
        return;
    }
    KNNNewsFeedCell::setObject(data);
    const AppTexts shown = gameTexts(*item);
    layoutApp(shown, stacked(shown, newsFeedCellType(), bounds().width()));
}
