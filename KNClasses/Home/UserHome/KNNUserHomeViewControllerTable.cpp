// The native home's timeline table: a title row, one feed cell per entry of the shown timeline, and a last row
// that loads the next page or says there is no more.

#include "KNClasses/Home/UserHome/KNNHomePageDescribeCell.h"
#include "KNClasses/Home/UserHome/KNNUserHomeModel.h"
#include "KNClasses/Home/UserHome/KNNUserHomeViewController.h"
#include "KNClasses/Home/UserHome/KNUserHomeParts.h"
#include "KNClasses/NewsFeedModel/Cell/KNNNewsFeedCell.h"
#include "KNClasses/NewsFeedModel/KNNNewsFeedListModel.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/ui/ImageView.h"

namespace {

// The reuse identifier of a page's title row. It differs by page, so a title cell is reused for
// the page it was made for; any id not listed shares the favourites one.
std::string_view homeTitleIdentifier(int32_t pageId) {
    switch (pageId) {
    case KNNUserHomeViewController::kVisitorsPage:
        return "ZZ_VISTORS_PROFILE_EXTEND_ITEM";
    case KNNUserHomeViewController::kTimelinePage:
        return "ZZ_NEWSFEED_PROFILE_EXTEND_ITEM";
    case KNNUserHomeViewController::kProfilePage:
        return "ZZ_INFO_PROFILE_EXTEND_ITEM";
    case KNNUserHomeViewController::kAlbumsPage:
        return "ZZ_PHOTO_PROFILE_EXTEND_ITEM";
    case KNNUserHomeViewController::kBlogsPage:
        return "ZZ_BLOG_PROFILE_EXTEND_ITEM";
    case KNNUserHomeViewController::kStatusesPage:
        return "ZZ_STATUS_PROFILE_EXTEND_ITEM";
    case KNNUserHomeViewController::kSharesPage:
        return "ZZ_SHARE_PROFILE_EXTEND_ITEM";
    default:
        return "ZZ_FAVORITES_PROFILE_EXTEND_ITEM";
    }
}

// Whether row 0 is a title. Row count, cell, height and selection all shift their indexes by this
// answer, so they must keep asking the same function or rows and entries drift apart.
bool homeHasTitleRow(int32_t pageId) {
    return pageId != KNNUserHomeViewController::kVisitorsPage && pageId != KNNUserHomeViewController::kProfilePage &&
           pageId != KNNUserHomeViewController::kAlbumsPage;
}

} // namespace

// The timeline page reads newsFeedListModel_ and other pages read userHomeModel_. timelineItem and
// timelineHasMore make the same choice and must change together with this one. A model not yet
// made counts as an empty list.
size_t KNNUserHomeViewController::timelineCount() const {
    if (pageId_ == kTimelinePage) {
        return newsFeedListModel_ ? newsFeedListModel_->resultAry().size() : 0;
    }
    return userHomeModel_ ? userHomeModel_->resultAry().size() : 0;
}

// The index counts entries only, so callers take the title row off first. The result may be null,
// and callers check for that.
KNNFeedItemPtr KNNUserHomeViewController::timelineItem(size_t index) const {
    if (pageId_ == kTimelinePage) {
        return newsFeedListModel_ ? newsFeedListModel_->feedAtIndex(static_cast<int64_t>(index)) : nullptr;
    }
    return userHomeModel_ ? userHomeModel_->feedAtIndex(index) : nullptr;
}

bool KNNUserHomeViewController::timelineHasMore() const {
    if (pageId_ == kTimelinePage) {
        return newsFeedListModel_ && newsFeedListModel_->isFeedListHasMore();
    }
    return userHomeModel_ && userHomeModel_->isFeedListHasMore();
}

void KNNUserHomeViewController::setTableViewDelegate(bool attached) {
    if (!tableView_) {
        return;
    }
    // Source and delegate are attached and cleared as a pair, so the table cannot keep calling
    // back through one after the other has gone.
    if (attached) {
        tableView_->setDataSource(self<ui::TableViewDataSource>());
        tableView_->setDelegate(self<ui::TableViewDelegate>());
    } else {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

int KNNUserHomeViewController::numberOfRowsInSection(ui::TableView&, int) {
    const size_t count = timelineCount();
    // With 20 entries and a title the table has 20 + 1 + 1 = 22 rows. An empty list has no last
    // row, which leaves the title alone, or no rows at all on a page without one.
    return static_cast<int>(count + (count > 0 ? 1 : 0) + (homeHasTitleRow(pageId_) ? 1 : 0));
}

ui::TableViewCellPtr KNNUserHomeViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                      const ui::IndexPath& indexPath) {
    const int titleRows = homeHasTitleRow(pageId_) ? 1 : 0;
    const size_t count = timelineCount();
    ui::TableViewCellPtr cell;
    if (indexPath.row < titleRows) {
        const std::string identifier(homeTitleIdentifier(pageId_));
        auto title =
            std::dynamic_pointer_cast<KNNHomePageDescribeCell>(tableView.dequeueReusableCellWithIdentifier(identifier));
        if (!title) {
            title = KNNHomePageDescribeCell::create(identifier, pageTitle(pageId_));
        }
        // A reused cell skips create, so its text is set here as well.
        title->titleLabel()->label()->setText(pageTitle(pageId_));
        cell = title;
    } else if (const auto row = static_cast<size_t>(indexPath.row - titleRows); row == count && count > 0) {
        cell = KNUserHomeParts::timelineLastRow(tableView, timelineHasMore(), self<KNNGetMoreTableViewCellDelegate>(),
                                                getMoreButton_, noMoreButton_);
    } else if (const KNNFeedItemPtr item = timelineItem(row)) {
        const bool blogs = pageId_ == kBlogsPage;
        if (const auto feed =
                KNUserHomeParts::timelineCell(tableView, item, self<NewsFeedTableCellDelegate>(), blogs)) {
            // On a member's own pages the entries take the id of the home's owner, and outside
            // blogs also the profile's name, or keep their own name if the profile has none. This
            // is written into the entry itself and has to come before show, which fills the cell
            // from it.
            if (pageId_ != kTimelinePage) {
                item->setUserId(userId_);
                if (!blogs) {
                    item->setUserName(std::string(profile_.find("user_name").asString().value_or(item->userName())));
                }
            }
            KNUserHomeParts::show(*feed, item, tableView, blogs);
            cell = feed;
        }
    }
    // Reached when an entry is missing or no feed cell could be made for it. The table must still
    // be given a cell, so a blank one fills the row.
    if (!cell) {
        cell = tableView.dequeueReusableCellWithIdentifier("BlankCell");
        if (!cell) {
            cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "BlankCell");
        }
    }
    auto selected = ui::ImageView::create();
    selected->setImage(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_select_bg"));
    cell->setSelectedBackgroundView(selected);
    return cell;
}

std::optional<double> KNNUserHomeViewController::heightForRowAtIndexPath(ui::TableView& tableView,
                                                                         const ui::IndexPath& indexPath) {
    const int titleRows = homeHasTitleRow(pageId_) ? 1 : 0;
    if (indexPath.row < titleRows) {
        return KNNHomePageDescribeCell::getHeight();
    }
    const auto row = static_cast<size_t>(indexPath.row - titleRows);
    // Tested before the entry is fetched, so timelineItem is not asked for an index past the end.
    // With 20 entries, row 20 gets the height of the last row.
    if (row >= timelineCount()) {
        return KNNGetMoreTableViewCell::height();
    }
    const KNNFeedItemPtr item = timelineItem(row);
    // Blogs are measured as kind 1 whatever type the entry reports, in line with the blogs flag
    // used when the cell is made. Elsewhere the entry's own type decides, with 0 for a missing
    // entry.
    const int32_t kind = pageId_ == kBlogsPage ? 1 : (item ? item->newsFeedCellType() : 0);
    return KNNNewsFeedCell::cellHeight(&tableView, item, kind);
}

void KNNUserHomeViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    const int titleRows = homeHasTitleRow(pageId_) ? 1 : 0;
    if (indexPath.row < titleRows) {
        return;
    }
    const auto cell = tableView.cellForRowAtIndexPath(indexPath);
    // Tapping an active last row only starts its indicator; the row then asks for the page through
    // startLoadingAction, the same path as scrolling to the end.
    if (const auto more = std::dynamic_pointer_cast<KNNGetMoreTableViewCell>(cell); more && more->isActive()) {
        more->showIndicator();
    } else if (const auto feed = std::dynamic_pointer_cast<KNNNewsFeedCell>(cell)) {
        feed->cellDidSelected();
        // Cleared at once and without animation, so the row is not still highlighted when the user
        // comes back to the list.
        tableView.deselectRowAtIndexPath(indexPath, false);
    }
}

void KNNUserHomeViewController::willDisplayCell(ui::TableView&, ui::TableViewCell& cell,
                                                const ui::IndexPath& indexPath) {
    if (indexPath.row == 0 && homeHasTitleRow(pageId_)) {
        // If the skin has no such image, the cell keeps the background it already had.
        if (const auto stripe = KCResManager::getInstance()->imageForKey("userhome_title_bg")) {
            cell.setBackgroundColor(gfx::Color::patternImage(stripe));
        }
    }
}

void KNNUserHomeViewController::didEndDisplayingCell(ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
    // A feed cell that has left the screen gives up its picture load, so fast scrolling does not
    // pile up loads for rows nobody sees. Title, last and blank rows fail the cast and are left
    // alone.
    if (auto* feed = dynamic_cast<KNNNewsFeedCell*>(&cell)) {
        feed->cancelLoadMyImage();
    }
}
