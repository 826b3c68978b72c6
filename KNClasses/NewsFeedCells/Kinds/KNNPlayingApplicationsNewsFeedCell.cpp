/*
 * Lays out a feed row for a friend's application, with its texts, its icon and a thin share line.
 * The row height and the layout both start from texts, which reads the item, and go through
 * blocks, which turns those texts, the cell type and the row width into rectangles. cellHeight
 * uses just the bottom of that result, while setObject gives all of it to layoutApp to fill the
 * views. The two agree while the cell is as wide as the table, and fonts must stay the same where
 * text is measured and where it is shown.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNPlayingApplicationsNewsFeedCell.h"

#include "KNClasses/Floors/NewsFeedModel/KNNPlayingApplicationFeedItem.h"

#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/gfx/TextMeasure.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Measuring and drawing both take their font here, so a skin without the key falls back to the
// same 15-point system font in both and the frames still fit the text.
gfx::Font KNNPlayingApplicationsNewsFeedCellFont(std::string_view key, bool bold) {
    auto manager = KCResManager::sharedInstance();
    const auto font = bold ? manager->boldFontForKey(key) : manager->fontForKey(key);
    return font.value_or(bold ? gfx::Font::boldSystemFont(15) : gfx::Font::systemFont(15));
}

// The label comes in by reference, so the first call creates the caller's own member and later
// calls return that same label.
ui::LabelPtr KNNPlayingApplicationsNewsFeedCellLabel(ui::LabelPtr& label) {
    if (!label) {
        label = ui::Label::create();
        label->setBackgroundColor(gfx::Color::clearColor());
        label->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    }
    return label;
}

} // namespace

// setUp is a separate step on a finished object that a shared_ptr already owns; a cell built
// directly with the constructor would miss it.
std::shared_ptr<KNNPlayingApplicationsNewsFeedCell>
KNNPlayingApplicationsNewsFeedCell::create(const std::string& identifier) {
    auto cell = std::make_shared<KNNPlayingApplicationsNewsFeedCell>(identifier);
    cell->setUp();
    return cell;
}

std::string KNNPlayingApplicationsNewsFeedCell::clipString(const std::string& text, size_t limit) {
    // Characters, not bytes: a summary is mostly Chinese.
    size_t characters = 0;
    size_t cut = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so counting the others counts
        // characters, and cut lands on a character's first byte. With a limit of 35, a text of 36
        // characters is cut where the 35th starts and keeps 34 before the dots, while one of
        // exactly 35 comes back whole.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (characters == limit - 1) {
                cut = i;
            }
            ++characters;
        }
    }
    return characters <= limit ? text : text.substr(0, cut) + "...";
}

// Clipping happens here, before anything is measured, so the height and the layout work on the
// same shortened summary.
KNNPlayingApplicationsNewsFeedCell::AppTexts
KNNPlayingApplicationsNewsFeedCell::texts(const KNNPlayingApplicationFeedItem& item) {
    return {item.action(),      item.appName(), item.appIcon(), clipString(item.appSummary()),
            item.playerCount(), item.terminal()};
}

KNNPlayingApplicationsNewsFeedCell::Blocks
KNNPlayingApplicationsNewsFeedCell::headBlocks(const AppTexts& texts, int32_t cellType, double width) {
    Blocks b;
    const double edge = appEdge(cellType);
    const double column = edge + 11;
    b.top = KNNFeedCellFrame::kHeaderBottom;
    if (!texts.action.empty()) {
        const gfx::Size size =
            gfx::TextMeasure::size(texts.action, KNNPlayingApplicationsNewsFeedCellFont("_newsFeedSelfStatus", false),
                                   {width - edge - 10, 20}, gfx::LineBreakMode::TruncateTail);
        b.action = {edge, b.top, size.width, size.height};
        // An empty text takes neither height nor gap. Action words 18 high from y = 51 move top to
        // 51 + 18 + 7 = 76, and the cut to whole points keeps fractions from adding up down the
        // row.
        b.top = std::trunc(b.top + size.height + 7);
    }
    b.column = b.top;
    if (!texts.name.empty()) {
        const gfx::Size size = gfx::TextMeasure::size(
            texts.name, KNNPlayingApplicationsNewsFeedCellFont("_newsFeedShareTargetPersonName", true),
            {width - column - 10, 20}, gfx::LineBreakMode::TruncateTail);
        b.name = {column, b.top, size.width, size.height};
        b.column = std::trunc(b.top + size.height + 7);
    }
    return b;
}

// The width is fixed and the height unbounded, so the summary wraps to as many lines as it needs.
// Font size and character wrapping match those of the description view that draws it.
gfx::Size KNNPlayingApplicationsNewsFeedCell::summarySize(const std::string& summary, double width) {
    return gfx::TextMeasure::size(summary, gfx::Font::systemFont(12), {width, std::numeric_limits<double>::infinity()},
                                  gfx::LineBreakMode::CharWrap);
}

gfx::Size KNNPlayingApplicationsNewsFeedCell::countSize(int64_t count, double width) {
    return gfx::TextMeasure::size(downloadCountText(count), gfx::Font::systemFont(10), {width, 15},
                                  gfx::LineBreakMode::TruncateTail);
}

KNNPlayingApplicationsNewsFeedCell::Blocks KNNPlayingApplicationsNewsFeedCell::blocks(const AppTexts& texts,
                                                                                      int32_t cellType, double width) {
    Blocks b = headBlocks(texts, cellType, width);
    const double column = appEdge(cellType) + 11;
    const double y = b.column;
    if (!texts.icon.empty()) {
        b.icon = {column, y, kIconSide, kIconSide};
    }
    // The texts start 5 points right of the 50-point icon and keep that indent when there is no
    // icon. In a row 320 wide with the edge at 11, column is 22 and side 77, which leaves both the
    // summary and the count 233 points.
    const double side = column + 55;
    double besideIcon = y;
    if (!texts.summary.empty()) {
        const gfx::Size size = summarySize(texts.summary, width - side - 10);
        b.summary = {side, y, size.width, size.height + 2};
        besideIcon = b.summary.maxY() + 2;
    }
    if (texts.playerCount > 0) {
        const gfx::Size size = countSize(texts.playerCount, width - column - 65);
        b.count = {side, besideIcon, size.width, size.height};
        besideIcon = b.count.maxY();
    }
    // The block is at least as high as the icon, even without one. From y = 100, texts ending at
    // 124 give a bottom of 150, and texts ending at 156 give 156.
    b.bottom = std::trunc(y + std::max(kIconSide, besideIcon - y));
    return b;
}

float KNNPlayingApplicationsNewsFeedCell::cellHeight(ui::TableView* table, const KNNFeedItemPtr& data,
                                                     int32_t cellType) {
    const auto item = std::dynamic_pointer_cast<KNNPlayingApplicationFeedItem>(data);
    if (!item) {
        return 0;
    }
    const double width = table ? table->bounds().width() : 320;
    return static_cast<float>(blocks(texts(*item), cellType, width).bottom + KNNFeedCellFrame::closingHeight(cellType));
}

void KNNPlayingApplicationsNewsFeedCell::setObject(const KNNFeedItemPtr& data) {
    const auto item = std::dynamic_pointer_cast<KNNPlayingApplicationFeedItem>(data);
    if (!item) {
        return;
    }
    // The base takes the item first, since the layout below depends on the cell type and width it
    // then has.
    KNNNewsFeedCell::setObject(data);
    const AppTexts shown = texts(*item);
    layoutApp(shown, blocks(shown, newsFeedCellType(), bounds().width()));
}

void KNNPlayingApplicationsNewsFeedCell::layoutApp(const AppTexts& texts, const Blocks& b) {
    auto manager = KCResManager::sharedInstance();
    if (!b.action.isEmpty()) {
        auto label = KNNPlayingApplicationsNewsFeedCellLabel(forwardCommentsLabel_);
        label->setFont(KNNPlayingApplicationsNewsFeedCellFont("_newsFeedSelfStatus", false));
        label->setTextColor(manager->colorForKey("_newsFeedSelfStatus").value_or(gfx::Color::blackColor()));
        label->setText(texts.action);
        label->setFrame(b.action);
        contentView()->addSubview(label);
    }
    if (!b.name.isEmpty()) {
        auto label = KNNPlayingApplicationsNewsFeedCellLabel(gameNameLabel_);
        label->setFont(KNNPlayingApplicationsNewsFeedCellFont("_newsFeedShareTargetPersonName", true));
        label->setTextColor(manager->colorForKey("_newsFeedShareTargetPersonName").value_or(gfx::Color::blackColor()));
        label->setText(texts.name);
        label->setFrame(b.name);
        contentView()->addSubview(label);
    }
    if (!applicationImage_) {
        applicationImage_ = ui::ImageView::create();
        applicationImage_->setContentMode(ui::ContentMode::ScaleAspectFill);
        applicationImage_->setClipsToBounds(true);
    }
    if (b.icon.isEmpty()) {
        // An application without a picture must not show the previous one's.
        UIImageViewWebCache::cancelCurrentImageLoad(*applicationImage_);
        // The load is cancelled before the image is cleared, otherwise one still under way could
        // finish later and put the old picture back.
        applicationImage_->setImage(nullptr);
    } else {
        applicationImage_->setFrame(b.icon);
        UIImageViewWebCache::setImageWithURL(applicationImage_, texts.icon);
        contentView()->addSubview(applicationImage_);
    }
    if (!b.summary.isEmpty()) {
        // The summary goes in as the view's name part with an empty description, so the name font
        // and colour style all of it. These are fixed at creation; later items change just the
        // text through setGameName. With interaction off the view highlights nothing under a
        // touch.
        if (!applicationDescription_) {
            applicationDescription_ = KNNPlayingDescriptionView::create(
                texts.summary, "", b.summary, {gfx::Font::systemFont(12), gfx::Color::rgba(0.2, 0.2, 0.2, 1), {}, {}});
            applicationDescription_->setUserInteractionEnabled(false);
        }
        applicationDescription_->setFrame(b.summary);
        applicationDescription_->setGameName(texts.summary, "");
        contentView()->addSubview(applicationDescription_);
    }
    if (!b.count.isEmpty()) {
        auto label = KNNPlayingApplicationsNewsFeedCellLabel(downloadCountLabel_);
        label->setFont(gfx::Font::systemFont(10));
        label->setTextColor(gfx::Color::white(0.5));
        label->setNumberOfLines(1);
        label->setText(downloadCountText(texts.playerCount));
        label->setFrame(b.count);
        contentView()->addSubview(label);
    }
    if (!shareLineView_) {
        shareLineView_ = ui::View::create();
    }
    shareLineView_->setBackgroundColor(manager->colorForKey("_newsFeedShareLeftLine"));
    // The line runs from below the action words to the bottom of the block, 11 points left of the
    // name and icon.
    shareLineView_->setFrame({appEdge(newsFeedCellType()), b.top, 0.5, b.bottom - b.top});
    contentView()->addSubview(shareLineView_);
    if (texts.terminal && cellTitleControl()) {
        cellTitleControl()->setTerminal(texts.terminal->name(), taps());
    }
    finishLayout(b.bottom);
}

void KNNPlayingApplicationsNewsFeedCell::changeSkinAction(KCResManager& manager) {
    KNNFeedBodyCell::changeSkinAction(manager);
    // Labels are created on demand, so some may still be null here. Their clear background is set
    // after the base has applied the skin.
    for (const auto& label : {forwardCommentsLabel_, gameNameLabel_, downloadCountLabel_}) {
        if (label) {
            label->setBackgroundColor(gfx::Color::clearColor());
        }
    }
}
