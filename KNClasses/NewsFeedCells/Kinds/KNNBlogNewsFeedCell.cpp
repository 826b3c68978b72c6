/*
 * Lays out a blog post from top to bottom by passing a running y through the texts, the time line
 * and the footer, and ending in finishLayout. cellHeight does the same sums from the item alone,
 * without a cell, so a change to a gap or a condition in one has to be made in the other or the
 * row and its content no longer fit. Feed posts and home page posts are separate item classes with
 * their own edges, title colours and footer rules, but share the text and time steps. The labels
 * are made on first need and kept by the cell for later posts.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNBlogNewsFeedCell.h"

#include "KNClasses/Floors/NewsFeedModel/KNNBlogFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNUserHomeFeedItems.h"
#include "KNClasses/Floors/NewsFeedModel/Parts/KNNTimeLabel.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"

#include <cmath>

namespace {

// Used twice: under the title, and above the time line in cell type 1.
constexpr double KNNBlogNewsFeedCellTitleGap = 7;
// What a lock on its own line adds to the row: the 2 points lockFrame leaves under the title plus
// the lock's side of 12.
constexpr double KNNBlogNewsFeedCellLockLine = 14;
constexpr std::string_view KNNBlogNewsFeedCellFeedTitleKey = "_newsFeedSelfStatus";
constexpr std::string_view KNNBlogNewsFeedCellHomeTitleKey = "_newsFeedPersonName";
constexpr std::string_view KNNBlogNewsFeedCellContentKey = "_newsFeedBlogContent";

// The blog sub-page shows only the header's time, which moves under the texts, so the title starts high.
double KNNBlogNewsFeedCellTitleTop(int32_t cellType) {
    return cellType == 1 ? 16 : KNNFeedCellFrame::kHeaderBottom;
}

double KNNBlogNewsFeedCellFeedEdge(int32_t cellType) {
    return KNNFeedCellFrame::bodyEdge(cellType, 5);
}

double KNNBlogNewsFeedCellHomeEdge(int32_t cellType) {
    return cellType == 3 ? KNNFeedCellFrame::kHeadColumnEdge : 11;
}

double KNNBlogNewsFeedCellTimeHeight(const KNNNewsFeedItemBase& item) {
    // An item without a time counts as zero high, though the gap above the time line is still
    // added by the callers.
    return item.time() ? item.time()->timeFrame().height() : 0;
}

} // namespace

std::shared_ptr<KNNBlogNewsFeedCell> KNNBlogNewsFeedCell::create(const std::string& identifier) {
    auto cell = std::make_shared<KNNBlogNewsFeedCell>(identifier);
    cell->setUp();
    return cell;
}

bool KNNBlogNewsFeedCell::isPrivate(const KNNUserHomeBlogFeedItemClass& item) {
    return item.visible() == 4 || item.visible() == -1;
}

// Depends on its arguments alone, so cellHeight can ask about wrapping without a cell. With edge
// 11 and a last line ending at 100.6, end is trunc(111.6) = 111, and the lock fits if 111 - 11 +
// 12 = 112 doesn't exceed the title width. Coordinates are cut to whole points. `wrapped` may be
// null.
gfx::Rect KNNBlogNewsFeedCell::lockFrame(const KNNCustomRichText& title, double edge, double titleTop, bool* wrapped) {
    const gfx::Point lastLine = title.lastLineTopRight();
    const double end = std::trunc(edge + lastLine.x);
    // The home page lays titles out this wide; a lock that would pass it takes a line of its own.
    const bool wraps = end - edge + kLockSide > KNNBlogFeedItem::kHomeTitleWidth;
    if (wrapped) {
        *wrapped = wraps;
    }
    // On its own line the lock goes back to the left edge: a title 40 high at titleTop 16 puts it
    // at y = 16 + 40 + 2 = 58.
    if (wraps) {
        return {std::trunc(edge), std::trunc(titleTop + title.height() + 2), kLockSide, kLockSide};
    }
    return {end, std::trunc(titleTop + lastLine.y + 3), kLockSide, kLockSide};
}

// Must give the height that setObject or setUserHomeObject will lay out for the same item and cell
// type. Text heights come ready from the item's rich texts. Without a table the width is taken as
// 320.
float KNNBlogNewsFeedCell::cellHeight(ui::TableView* table, const KNNFeedItemPtr& data, int32_t cellType) {
    const double width = table ? table->bounds().width() : 320;
    const double top = KNNBlogNewsFeedCellTitleTop(cellType);
    // The gap belongs to the title: without a title the content starts right at the top, and a
    // title without content still has the gap below it. From a top of 16, a title of 20 and a
    // content of 60 end at 16 + 20 + 7 + 60 = 103.
    const auto texts = [&](const std::shared_ptr<KNNCustomRichText>& title,
                           const std::shared_ptr<KNNCustomRichText>& content, double y) {
        if (title) {
            y += title->height() + KNNBlogNewsFeedCellTitleGap;
        }
        if (content) {
            y += content->height();
        }
        return y;
    };
    // Counterpart of layoutTimeLine, which moves y by the same amount.
    const auto timeLine = [&](const KNNNewsFeedItemBase& item) {
        return cellType == 1 ? KNNBlogNewsFeedCellTimeHeight(item) + KNNBlogNewsFeedCellTitleGap : 0;
    };
    if (const auto item = std::dynamic_pointer_cast<KNNBlogFeedItem>(data)) {
        const double edge = KNNBlogNewsFeedCellFeedEdge(cellType);
        const double y = texts(item->title(), item->content(), top) + timeLine(*item);
        // The last argument leaves the footer out for page posts, as setObject does by skipping
        // layoutFooter.
        return static_cast<float>(KNNFeedCellFrame::rowHeightFrom(y, nullptr, *item, *item, cellType, width, edge,
                                                                  item->type() != kPagePostType));
    }
    if (const auto item = std::dynamic_pointer_cast<KNNUserHomeBlogFeedItemClass>(data)) {
        const double edge = KNNBlogNewsFeedCellHomeEdge(cellType);
        // The lock needs a title to stand after, so a private post without one is measured with
        // its footer. setUserHomeObject uses the same condition, and the two must stay alike.
        const bool locked = isPrivate(*item) && item->title();
        bool wrapped = false;
        if (locked) {
            // Only `wrapped` is of interest here; the frame itself is thrown away.
            lockFrame(*item->title(), edge, top, &wrapped);
        }
        // The lock's line is added after the content here and before it in layoutTexts, which
        // gives the same total.
        double y = texts(item->title(), item->content(), top) + (wrapped ? KNNBlogNewsFeedCellLockLine : 0);
        y += timeLine(*item);
        if (!locked) {
            y += KNNFeedCellFrame::footerHeight(item->commentCount(), *item, cellType);
        }
        return static_cast<float>(y + KNNFeedCellFrame::closingHeight(cellType));
    }
    return 6;
}

// Shared by the layout and the skin change. It runs for each post with a title, because the colour
// key differs between feed and home page posts and one cell may show either.
void KNNBlogNewsFeedCell::styleTitle(std::string_view colourKey) {
    auto manager = KCResManager::sharedInstance();
    blogTitle_->setBackgroundColor(gfx::Color::clearColor());
    blogTitle_->setHighlightBgColor(manager->colorForKey("_customTextHighlightBgColor"));
    blogTitle_->setFont(gfx::Font::boldSystemFont(15));
    blogTitle_->setLinkColor(manager->colorForKey("_newsFeedShareAndCommentBtn"));
    blogTitle_->setTextColor(manager->colorForKey(colourKey));
}

// A null title or content takes no room. Labels already made are filled again rather than
// replaced, so settings that can change from post to post must be set outside the creation blocks.
double KNNBlogNewsFeedCell::layoutTexts(const std::shared_ptr<KNNCustomRichText>& title,
                                        const std::shared_ptr<KNNCustomRichText>& content, double edge, double top,
                                        std::string_view titleColourKey, bool locked) {
    auto manager = KCResManager::sharedInstance();
    const auto delegate = taps();
    double y = top;
    if (title) {
        if (!blogTitle_) {
            blogTitle_ = KNNCustomRichLabel::create();
            blogTitle_->setDelegate(delegate);
            blogTitle_->setLineSpace(5);
        }
        styleTitle(titleColourKey);
        // prepareForReuse clears the target, so it has to be set again for each post and not just
        // when the label is made.
        blogTitle_->addTarget(shared_from_this(),
                              base::bindWeak(this, [](KNNBlogNewsFeedCell& cell) { cell.blogTitleClickedAction(); }));
        blogTitle_->setRichData(title->richData());
        blogTitle_->setFrame({edge, top, title->width(), title->height()});
        contentView()->addSubview(blogTitle_);
        if (locked) {
            if (!lockIcon_) {
                lockIcon_ = ui::ImageView::create(gfx::Rect{});
                lockIcon_->setImage(manager->imageForKey("lock_icon"));
            }
            bool wrapped = false;
            lockIcon_->setFrame(lockFrame(*title, edge, top, &wrapped));
            contentView()->addSubview(lockIcon_);
            // A locked post gets no footer, so its plus button is hidden too.
            if (plusButton()) {
                plusButton()->setHidden(true);
            }
            // Moves the content down to make room for a lock on its own line; a lock beside the
            // title's last line costs nothing.
            y += wrapped ? KNNBlogNewsFeedCellLockLine : 0;
        }
        y += title->height() + KNNBlogNewsFeedCellTitleGap;
    }
    if (content) {
        // Unlike the title, the content has one style for both kinds of post, so it is styled once
        // here. changeSkinAction repeats the skin's part of it, and a new colour or font key
        // belongs in both places.
        if (!blogContent_) {
            blogContent_ = KNNCustomRichLabel::create();
            blogContent_->setDelegate(delegate);
            blogContent_->setBackgroundColor(gfx::Color::clearColor());
            blogContent_->setLineSpace(5);
            blogContent_->setEnableCopy(true);
            blogContent_->setFont(manager->fontForKey(KNNBlogNewsFeedCellContentKey));
            blogContent_->setTextColor(manager->colorForKey(KNNBlogNewsFeedCellContentKey));
            blogContent_->setLinkColor(manager->colorForKey("_newsFeedShareAndCommentBtn"));
            blogContent_->setHighlightBgColor(manager->colorForKey("_customTextHighlightBgColor"));
        }
        blogContent_->setRichData(content->richData());
        blogContent_->setFrame({edge, y, content->width(), content->height()});
        contentView()->addSubview(blogContent_);
        y += content->height();
    }
    return y;
}

// In other cell types y passes through unchanged. The height is taken from the item, as in
// cellHeight, so y advances equally even when the header has no time label. With y = 103 and a
// time 12 high, the label sits at 110 and 122 is returned.
double KNNBlogNewsFeedCell::layoutTimeLine(double edge, double y) {
    if (newsFeedCellType() != 1) {
        return y;
    }
    const auto& header = cellTitleControl();
    const auto label = header ? header->timeLabel() : nullptr;
    const double height = newsFeedItem() ? KNNBlogNewsFeedCellTimeHeight(*newsFeedItem()) : 0;
    if (label) {
        label->setFrame({edge, y + KNNBlogNewsFeedCellTitleGap, label->frame().width(), height});
        contentView()->addSubview(label);
    }
    return y + height + KNNBlogNewsFeedCellTitleGap;
}

void KNNBlogNewsFeedCell::setObject(const KNNFeedItemPtr& data) {
    const auto item = std::dynamic_pointer_cast<KNNBlogFeedItem>(data);
    // Another kind of item is turned away before anything changes, so the cell keeps what it was
    // showing.
    if (!item) {
        return;
    }
    // Comes before the layout steps, which read the cell's item and its header.
    KNNNewsFeedCell::setObject(data);
    blogFeedItem_ = data;
    const int32_t cellType = newsFeedCellType();
    const double edge = KNNBlogNewsFeedCellFeedEdge(cellType);
    double y = layoutTexts(item->title(), item->content(), edge, KNNBlogNewsFeedCellTitleTop(cellType),
                           KNNBlogNewsFeedCellFeedTitleKey, false);
    y = layoutTimeLine(edge, y);
    if (item->terminal() && cellTitleControl()) {
        cellTitleControl()->setTerminal(item->terminal()->name(), taps());
    }
    // Page posts go straight from the texts and time line to finishLayout.
    if (item->type() != kPagePostType) {
        y = layoutFooter(*item, edge, y, false);
    }
    finishLayout(y);
}

void KNNBlogNewsFeedCell::setUserHomeObject(const KNNFeedItemPtr& data) {
    // Home pages that read their blogs as feed posts hand them over as such; they lay out as in the feed.
    if (std::dynamic_pointer_cast<KNNBlogFeedItem>(data)) {
        setObject(data);
        return;
    }
    const auto item = std::dynamic_pointer_cast<KNNUserHomeBlogFeedItemClass>(data);
    if (!item) {
        return;
    }
    KNNNewsFeedCell::setObject(data);
    blogFeedItem_ = data;
    const int32_t cellType = newsFeedCellType();
    const double edge = KNNBlogNewsFeedCellHomeEdge(cellType);
    // Decides three things together: the lock after the title, the hidden plus button and the
    // missing footer. It has to match the condition in cellHeight.
    const bool locked = isPrivate(*item) && item->title();
    double y = layoutTexts(item->title(), item->content(), edge, KNNBlogNewsFeedCellTitleTop(cellType),
                           KNNBlogNewsFeedCellHomeTitleKey, locked);
    y = layoutTimeLine(edge, y);
    if (!locked) {
        y = layoutFooter({}, item->commentCount(), edge, y, false);
    }
    finishLayout(y);
}

void KNNBlogNewsFeedCell::cellDidSelected() {
    // A set flag uses up this one selection without opening the blog and is cleared at once, so
    // the next selection works normally.
    if (attributeElementClicked()) {
        setAttributeElementClicked(false);
        return;
    }
    blogTitleClickedAction();
}

// The title label outlives the post, so its target is taken off here and put back by the next
// layoutTexts.
void KNNBlogNewsFeedCell::prepareForReuse() {
    if (blogTitle_) {
        blogTitle_->clearTarget();
    }
    KNNFeedBodyCell::prepareForReuse();
}

void KNNBlogNewsFeedCell::changeSkinAction(KCResManager& manager) {
    KNNFeedBodyCell::changeSkinAction(manager);
    // Either label may be null, since layoutTexts makes one only when a post first has that text.
    if (blogTitle_) {
        styleTitle(newsFeedCellType() == 1 ? KNNBlogNewsFeedCellHomeTitleKey : KNNBlogNewsFeedCellFeedTitleKey);
    }
    if (blogContent_) {
        blogContent_->setTextColor(manager.colorForKey(KNNBlogNewsFeedCellContentKey));
        blogContent_->setFont(manager.fontForKey(KNNBlogNewsFeedCellContentKey));
        blogContent_->setLinkColor(manager.colorForKey("_newsFeedShareAndCommentBtn"));
        blogContent_->setHighlightBgColor(manager.colorForKey("_customTextHighlightBgColor"));
    }
}
