/*
 * Lays out a shared blog in a feed row and works out the row's height to match. cellHeight and
 * setObject pass through the head, title and content in the same order, and both read the text
 * heights from the feed item. A gap changed in one must therefore change in the other.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNShareBlogNewsFeedCell.h"

#include "KNClasses/Floors/NewsFeedModel/KNNSharedBlogFeedItem.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"

// Going through here matters because setUp is not run by the constructor.
std::shared_ptr<KNNShareBlogNewsFeedCell> KNNShareBlogNewsFeedCell::create(const std::string& identifier) {
    auto cell = std::make_shared<KNNShareBlogNewsFeedCell>(identifier);
    cell->setUp();
    return cell;
}

float KNNShareBlogNewsFeedCell::cellHeight(ui::TableView* table, const KNNFeedItemPtr& data, int32_t cellType) {
    const auto item = std::dynamic_pointer_cast<KNNSharedBlogFeedItem>(data);
    // Asked before the null check, because an entry that has a favourites height need not be a
    // shared blog and would otherwise get 16.
    if (const auto favourites = favouritesHeight(data)) {
        return *favourites;
    }
    if (!item) {
        return 16;
    }
    double y = sourceTop(item->forwardComments().get());
    y += sourceTitleHeight(item->sourceUserName(), sourceNameFont());
    if (item->title()) {
        // This has to equal the distance layoutTappableTitle moves y in setObject. The content
        // below adds its height without a gap.
        y += item->title()->height() + kCommentGap;
    }
    if (item->content()) {
        y += item->content()->height();
    }
    return shareRowHeight(y, *item, *item, table, cellType);
}

void KNNShareBlogNewsFeedCell::setObject(const KNNFeedItemPtr& data) {
    const auto item = std::dynamic_pointer_cast<KNNSharedBlogFeedItem>(data);
    if (!item) {
        return;
    }
    KNNNewsFeedCell::setObject(data);
    auto manager = KCResManager::sharedInstance();
    const double edge = shareEdge(newsFeedCellType());
    const double left = sourceEdge(edge);
    const auto [top, nameBottom] =
        layoutShareHead(item->forwardComments(), item->sourceUserName(), item->sourceOwnerID(), edge, sourceNameFont());
    double y = nameBottom;
    if (const auto& title = item->title()) {
        // The label is made and styled once, then reused; the title text and its place are set on
        // each layout.
        if (!blogTitle_) {
            blogTitle_ = makeSourceLabel("_newsFeedSelfStatus", false);
            blogTitle_->setFont(gfx::Font::boldSystemFont(14));
            blogTitle_->setHighlightTextColor(manager->colorForKey("_customTextHighlightBgColor"));
        }
        y = layoutTappableTitle(blogTitle_, *title, left, y);
    }
    if (const auto& content = item->content()) {
        if (!blogContent_) {
            blogContent_ = makeSourceLabel("_newsFeedPhotoAlbum", true);
            blogContent_->setFont(manager->fontForKey("_newsFeedBlogContent"));
            blogContent_->setHighlightBgColor(manager->colorForKey("_customTextHighlightBgColor"));
        }
        // Text and frame both come from the item on each pass, so a reused label takes nothing
        // over from the previous blog.
        blogContent_->setRichData(content->richData());
        blogContent_->setFrame({left, y, content->width(), content->height()});
        contentView()->addSubview(blogContent_);
        y += content->height();
    }
    // Called last because it needs the y where the blog's text ends, along with the top of the
    // shared part.
    finishShare(*item, edge, top, y);
}
