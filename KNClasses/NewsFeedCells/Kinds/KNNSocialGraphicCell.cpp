/*
 * Shows a recommendation card as a strip of pages with a title, dots and a separator. setObject
 * chooses the strip's frame, page count and page maker from the item's type; showPages then reuses
 * or builds the page views, and layoutCommon places the parts around the strip. Scroll callbacks
 * turn the strip's offset into a page number and pass it to trackPage, which moves the dots and
 * writes the page back to the item. Row heights come from a separate table, so a change to a
 * kind's layout has to be made in both places.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNSocialGraphicCell.h"

#include "KNClasses/NewsFeedCells/Kinds/KNNAppsRecommendView.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNCommendFriendView.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNFeedCardPages.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNForcusFriendView.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNHotNewsFeedView.h"

#include "core/Skin/KCResManager.h"
#include "platform/device/UrlOpener.h"
#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>
#include <cmath>

// --- Dots

std::shared_ptr<KNNPageControl> KNNPageControl::create() {
    auto dots = std::make_shared<KNNPageControl>();
    auto manager = KCResManager::sharedInstance();
    dots->activeImage_ = manager->imageForKey("commend_friend_active_page_image");
    dots->inactiveImage_ = manager->imageForKey("commend_friend_inactive_page_image");
    return dots;
}

// Goes back to the first page whenever the count is set, and through setCurrentPage also gives the
// dots their pictures. A caller that wants another page has to select it afterwards.
void KNNPageControl::setNumberOfPages(int pages) {
    ui::PageControl::setNumberOfPages(pages);
    setCurrentPage(0);
}

// The base class takes the page first because updateDots compares each dot with currentPage().
void KNNPageControl::setCurrentPage(int page) {
    ui::PageControl::setCurrentPage(page);
    updateDots();
}

void KNNPageControl::updateDots() {
    const auto all = dots();
    for (size_t i = 0; i < all.size(); ++i) {
        all[i]->setImage(static_cast<int>(i) == currentPage() ? activeImage_ : inactiveImage_);
    }
}

// Fetches both pictures again and repaints at once, since the dots hold on to the image they were
// last given.
void KNNPageControl::changeSkinAction() {
    auto manager = KCResManager::sharedInstance();
    activeImage_ = manager->imageForKey("active_page_image");
    inactiveImage_ = manager->imageForKey("inactive_page_image");
    updateDots();
}

// --- Card

namespace {

struct KNNSocialGraphicCellKind {
    int32_t type;
    float height;
};

// Each height is one point more than the lineY its case in setObject passes to layoutCommon, so
// the separator sits just inside the row's bottom edge: 126 goes with 125, and 149 with 148. Keep
// the two in step.
constexpr KNNSocialGraphicCellKind kSocialGraphicCellKinds[] = {
    {1209, 126}, {1215, 126}, {8198, 126}, {1213, 149}, {1216, 130}, {1221, 158},
};

// Both the strip's width and the distance between pages for types 1209, 1215 and 8198, so one
// paging step lands exactly on the next page.
constexpr double kSocialGraphicPage = 284;

// The card's applications that the device cannot open, in their display order.
KNNSocialGraphicFeedItem::AppItems KNNSocialGraphicCellAppsToOffer(const KNNSocialGraphicFeedItem& item) {
    // A card without records yields an empty list, because the missing array is replaced by an
    // empty one.
    KNNSocialGraphicFeedItem::AppItems apps;
    for (const base::Value& record : item.newsfeedrecords().value_or(base::Array{})) {
        auto app = std::make_shared<KNNAppsRecomendItem>(record);
        if (!device::UrlOpener::canOpen(app->schemeUrl())) {
            apps.push_back(std::move(app));
        }
    }
    // The sort is stable, so applications with equal display order stay in the order of the card's
    // records.
    std::stable_sort(apps.begin(), apps.end(),
                     [](const auto& a, const auto& b) { return a->displayOrder() < b->displayOrder(); });
    return apps;
}

} // namespace

std::shared_ptr<KNNSocialGraphicCell> KNNSocialGraphicCell::create(const std::string& identifier) {
    // setUp runs after make_shared because shared_from_this works only once a shared_ptr owns the
    // cell.
    auto cell = std::make_shared<KNNSocialGraphicCell>(identifier);
    cell->setUp();
    return cell;
}

// Looks the type up in the table and ignores the table view and cell type. A null item or a type
// that isn't listed gives 0.
float KNNSocialGraphicCell::cellHeight(ui::TableView*, const KNNFeedItemPtr& item, int32_t) {
    if (!item) {
        return 0;
    }
    for (const auto& kind : kSocialGraphicCellKinds) {
        if (kind.type == item->type()) {
            return kind.height;
        }
    }
    return 0;
}

// Binds the cell to a card. Null changes nothing, and the card already shown returns early, which
// keeps the strip where the user left it. A non-null item of another class skips the layout, and
// the previous card stays bound.
void KNNSocialGraphicCell::setObject(const KNNFeedItemPtr& data) {
    if (!data) {
        return;
    }
    // The strip and dots are built with the first item and then kept for the cell's life. The
    // strip's delegate is the cell itself, so the cell must already be owned by a shared_ptr here.
    if (!newsFeedView_) {
        newsFeedView_ = ui::ScrollView::create();
        newsFeedView_->setShowsHorizontalScrollIndicator(false);
        newsFeedView_->setPagingEnabled(true);
        newsFeedView_->setDelegate(std::dynamic_pointer_cast<ui::ScrollViewDelegate>(shared_from_this()));
        newsFeedView_->setScrollsToTop(false);
        pageCtl_ = KNNPageControl::create();
        contentView()->addSubview(newsFeedView_);
        contentView()->addSubview(pageCtl_);
    }
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    const auto item = std::dynamic_pointer_cast<KNNSocialGraphicFeedItem>(data);
    // Compares pointers, not contents: a new item object with the same records is laid out again
    // from its first page.
    if (item && item == feedNewsItem_) {
        return;
    }
    if (item) {
        // The new item is stored before the offset is reset. If the strip reports that move,
        // trackPage then writes page 0 to the new item and leaves the previous item's index alone.
        feedNewsItem_ = item;
        // A new card opens at its first page, not where the previous card was left.
        newsFeedView_->setContentOffset({0, 0});
        const double width = gfx::Screen::size().width;
        const size_t count = item->newsfeedrecords() ? item->newsfeedrecords()->size() : 0;
        // The item's own limit, held between 0 and the number of records. Ten records with a limit
        // of 3 give 3, and a limit of -1 gives 0; without the inner max, -1 would become a huge
        // size_t and all ten would show.
        const size_t shown = std::min(count, static_cast<size_t>(std::max(0, item->indexRecordCount())));
        // Without clipping, neighbouring pages stay visible beyond the strip's frame.
        newsFeedView_->setClipsToBounds(false);
        // The logo belongs to type 1213 alone. It is taken off for any new card, and that case
        // adds it again.
        if (logoView_) {
            logoView_->removeFromSuperview();
        }
        // Undoes the hiding that type 8198 applies when it has fewer than two pages.
        pageCtl_->setHidden(false);
        const auto delegate = newsFeedTableCellDelegate();
        switch (item->type()) {
        case 1209: {
            newsFeedView_->setFrame({10, 26, kSocialGraphicPage, 84});
            // One page more than the records: index `shown` is the closing page. With 3 records
            // there are 4 pages and the content is 4 * 284 = 1136 wide.
            showPages(item->type(), shown + 1, [&](const ui::ViewPtr& reused, size_t i) -> ui::ViewPtr {
                const bool isEnd = i == shown;
                const auto page = std::dynamic_pointer_cast<KNNCommendFriendView>(reused);
                // A false result from showRecord means the old page can't be made over for this
                // record, so a new one is built.
                if (page && page->showRecord(item, i, isEnd)) {
                    return page;
                }
                return KNNCommendFriendView::create(item, i, isEnd);
            });
            newsFeedView_->setContentSize({static_cast<double>(shown + 1) * kSocialGraphicPage, 84});
            layoutCommon(12, {10, 8}, static_cast<int>(shown + 1), 110, 16, 125);
            break;
        }
        case 1213: {
            newsFeedView_->setFrame({53, 37, width - 53, 90});
            // Equals the strip's width, width - 53, on screens of whole-point width, so a paging
            // step matches a page: 320 gives 10 + 257 = 267, and 375 gives 65 + 257 = 322.
            const double page = std::trunc(width - 310) + 257;
            newsFeedView_->setContentSize({static_cast<double>(shown + 1) * page, 90});
            showPages(item->type(), shown + 1, [&](const ui::ViewPtr& reused, size_t i) {
                return KNNFeedCardPages::hotPhotoPage(reused, item, i, i == shown);
            });
            if (!logoView_) {
                logoView_ = ui::ImageView::create({-1, 0, 44, 44});
            }
            logoView_->setImage(KCResManager::sharedInstance()->imageForKey("HotPicturelogo"));
            contentView()->addSubview(logoView_);
            layoutCommon(15, {53, 13}, static_cast<int>(shown + 1), 127, 22, 148);
            break;
        }
        case 1215:
            newsFeedView_->setFrame({10, 26, kSocialGraphicPage, 84});
            // Unlike type 1209 there is no closing page, so the count is the records alone.
            showPages(item->type(), shown, [&](const ui::ViewPtr& reused, size_t i) -> ui::ViewPtr {
                const auto page = std::dynamic_pointer_cast<KNNForcusFriendView>(reused);
                if (page && page->showRecord(item, i, false)) {
                    return page;
                }
                return KNNForcusFriendView::create(item, i);
            });
            newsFeedView_->setContentSize({static_cast<double>(shown) * kSocialGraphicPage, 84});
            layoutCommon(12, {10, 8}, static_cast<int>(shown), 110, 16, 125);
            break;
        case 1216:
            newsFeedView_->setFrame({10, 26, 270, 130});
            showPages(item->type(), shown, [&](const ui::ViewPtr& reused, size_t i) {
                return KNNFeedCardPages::groupPage(reused, item, i, delegate);
            });
            newsFeedView_->setContentSize({static_cast<double>(shown) * 278, 130});
            layoutCommon(12, {10, 8}, static_cast<int>(shown), 106, 24, 129);
            break;
        case 1221: {
            newsFeedView_->setFrame({8, 27, 288, 110});
            // Uses the full record count here, not the count limited by indexRecordCount.
            showPages(item->type(), count, [&](const ui::ViewPtr& reused, size_t i) -> ui::ViewPtr {
                auto page = std::dynamic_pointer_cast<KNNHotNewsFeedView>(reused);
                if (!page || !page->showRecord(item, i)) {
                    page = KNNHotNewsFeedView::create(item, i);
                }
                // The page may be null, and showPages leaves such a page out. The delegate is set
                // on reused pages too, as it may have changed since they were made.
                if (page) {
                    page->setDelegate(delegate);
                }
                return page;
            });
            newsFeedView_->setContentSize({static_cast<double>(count) * 288, 110});
            const auto font = gfx::Font::boldSystemFont(12);
            const double titleHeight = gfx::TextMeasure::sizeOfLine(item->title().value_or(""), font).height;
            layoutCommon(12, {8, (27 - titleHeight) / 2}, static_cast<int>(count), 144, 8, 157);
            break;
        }
        case 8198: {
            newsFeedView_->setFrame({10, 26, kSocialGraphicPage, 84});
            // Stored on the item before the pages are made, because the page maker below reads its
            // application from this list by index.
            item->setAppFilteredItems(KNNSocialGraphicCellAppsToOffer(*item));
            const size_t listed = item->appFilteredItems()->size();
            // The limit was taken from the unfiltered records, so it is capped again by what the
            // filter left. With 5 records, a limit of 3 and 4 applications that can be opened, one
            // page remains and the dots are hidden.
            const size_t apps = std::min(listed, shown);
            showPages(item->type(), apps, [&](const ui::ViewPtr& reused, size_t i) -> ui::ViewPtr {
                const auto& app = (*item->appFilteredItems())[i];
                auto page = std::dynamic_pointer_cast<KNNAppsRecommendView>(reused);
                if (page) {
                    page->showRecord(app, i, false, item);
                } else {
                    page = KNNAppsRecommendView::create(app, i, false, item);
                }
                page->setDelegate(delegate);
                return page;
            });
            newsFeedView_->setContentSize({static_cast<double>(apps) * kSocialGraphicPage, 84});
            layoutCommon(12, {10, 8}, static_cast<int>(apps), 110, 16, 125);
            pageCtl_->setHidden(apps < 2);
            break;
        }
        default:
            // Empties the strip for a type without a layout. The null maker is fine because a
            // count of 0 means it is never called.
            showPages(item->type(), 0, nullptr);
            break;
        }
    }
    // Runs after layoutCommon, which has put the dots back to page 0, and passes the strip's page
    // to the dots and the item. The width check avoids dividing by zero before the strip has a
    // frame.
    const double stripWidth = newsFeedView_->frame().width();
    trackPage(stripWidth > 0 ? static_cast<int>(newsFeedView_->contentOffset().x / stripWidth) : 0);
}

// Offers the views kept for this type to the maker one after another. A view counts as used only
// when the maker returns that same view; a refused one is offered again for the next index. With A
// and B kept, if A is taken and B refused for index 1, a new page goes there and B is offered for
// index 2.
void KNNSocialGraphicCell::showPages(int32_t type, size_t count, const PageMaker& page) {
    std::vector<ui::ViewPtr>& kept = pagesByType_[type];
    std::vector<ui::ViewPtr> pages;
    pages.reserve(count);
    size_t next = 0;
    for (size_t i = 0; i < count; ++i) {
        const ui::ViewPtr reused = next < kept.size() ? kept[next] : nullptr;
        ui::ViewPtr made = page(reused, i);
        if (reused && made == reused) {
            ++next;
        }
        if (made) {
            pages.push_back(std::move(made));
        }
    }
    // Subviews are replaced only when the list of views or their order differs, so pages made over
    // in place stay attached.
    if (newsFeedView_->subviews() != pages) {
        newsFeedView_->removeAllSubviews();
        for (const auto& shown : pages) {
            newsFeedView_->addSubview(shown);
        }
    }
    // Replaces the kept list with the pages now shown, so views that weren't used are dropped here
    // and a shorter card leaves fewer to reuse.
    kept = std::move(pages);
}

// Needs feedNewsItem_ and pageCtl_ to be set, as it uses both without a check. The label and
// separator are created on first use and then only moved and refilled.
void KNNSocialGraphicCell::layoutCommon(double fontSize, gfx::Point titleOrigin, int pages, double dotsY,
                                        double dotsHeight, double lineY) {
    auto manager = KCResManager::sharedInstance();
    const double width = gfx::Screen::size().width;
    if (!titlelabel_) {
        titlelabel_ = ui::Label::create();
        contentView()->addSubview(titlelabel_);
    }
    titlelabel_->setText(feedNewsItem_->title().value_or(""));
    titlelabel_->setFont(gfx::Font::boldSystemFont(fontSize));
    titlelabel_->setTextColor(manager->colorForKey("_hotRecNewsFeedExplain").value_or(gfx::Color::blackColor()));
    titlelabel_->setBackgroundColor(gfx::Color::rgba(128.0 / 255, 128.0 / 255, 128.0 / 255, 0));
    // Measured from the label's own text and font, so both must be set before this. The frame then
    // fits the title on one line.
    const gfx::Size title = gfx::TextMeasure::sizeOfLine(titlelabel_->text(), titlelabel_->font());
    titlelabel_->setFrame({titleOrigin.x, titleOrigin.y, title.width, title.height});

    // Sets the count and returns to page 0. The width is then asked for the same count and centred
    // on the screen: dots 60 wide on a 320 screen start at 130.
    pageCtl_->setNumberOfPages(pages);
    const double dotsWidth = pageCtl_->sizeForNumberOfPages(pages).width;
    pageCtl_->setFrame({width / 2 - dotsWidth / 2, dotsY, dotsWidth, dotsHeight});

    if (!cellLineView_) {
        cellLineView_ = ui::View::create();
        contentView()->addSubview(cellLineView_);
    }
    cellLineView_->setFrame({5, lineY, width - 10, 0.5});
    // If the skin has no such colour, the line keeps the one it had.
    if (const auto colour = manager->colorForKey("_newsFeedShareLeftLine")) {
        cellLineView_->setBackgroundColor(*colour);
    }
}

void KNNSocialGraphicCell::trackPage(int page) {
    pageCtl_->setCurrentPage(page);
    if (feedNewsItem_) {
        // Reads the page back from the control instead of storing the argument, so the item agrees
        // with the dots if the control adjusts the number.
        feedNewsItem_->setCurrentRecordIndex(pageCtl_->currentPage());
    }
}

void KNNSocialGraphicCell::scrollViewDidScroll(ui::ScrollView& strip) {
    const double width = strip.frame().width();
    if (width > 0) {
        // Adding 0.5 rounds to the nearest page, so the dots change once the next page is more
        // than half in. On a strip 284 wide, an offset of 140 is still page 0 and 150 is page 1.
        trackPage(static_cast<int>(strip.contentOffset().x / width + 0.5));
    }
}

void KNNSocialGraphicCell::scrollViewDidEndDecelerating(ui::ScrollView& strip) {
    KNNFeedCardPages::recordRestingPage(strip);
    const double width = strip.frame().width();
    if (width > 0) {
        // At rest the next page counts from about a fifth of the strip's width: 60 / 284 + 0.8 is
        // just over 1, giving page 1, while an exact offset of 284 gives 1.8 and also page 1.
        trackPage(static_cast<int>(strip.contentOffset().x / width + 0.8));
    }
}

// Each part is checked first, because the skin can change before setObject has built it.
void KNNSocialGraphicCell::changeSkinAction(KCResManager& manager) {
    KNNNewsFeedCell::changeSkinAction(manager);
    if (titlelabel_) {
        titlelabel_->setTextColor(manager.colorForKey("_hotRecNewsFeedExplain").value_or(gfx::Color::blackColor()));
    }
    // A logo that is off the card is skipped; the 1213 case sets its picture afresh when it adds
    // it again.
    if (logoView_ && logoView_->superview()) {
        logoView_->setImage(manager.imageForKey("HotPicturelogo"));
    }
    if (cellLineView_) {
        if (const auto colour = manager.colorForKey("_newsFeedShareLeftLine")) {
            cellLineView_->setBackgroundColor(*colour);
        }
    }
    if (pageCtl_) {
        pageCtl_->changeSkinAction();
    }
    if (newsFeedView_) {
        for (const auto& page : newsFeedView_->subviews()) {
            // KNNForcusFriendView pages are passed over, and a true result from
            // KNNFeedCardPages::changeSkin ends the work for that page. What is left is tried
            // against the three remaining page classes.
            if (std::dynamic_pointer_cast<KNNForcusFriendView>(page) || KNNFeedCardPages::changeSkin(page, manager)) {
                continue;
            }
            if (const auto people = std::dynamic_pointer_cast<KNNCommendFriendView>(page)) {
                people->changeSkinAction();
            } else if (const auto hot = std::dynamic_pointer_cast<KNNHotNewsFeedView>(page)) {
                hot->changeSkin();
            } else if (const auto app = std::dynamic_pointer_cast<KNNAppsRecommendView>(page)) {
                app->changeSkinAction();
            }
        }
    }
}
