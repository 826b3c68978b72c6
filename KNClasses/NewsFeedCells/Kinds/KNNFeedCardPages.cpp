/*
 * Refits or builds the pages of a card's strip, passes skin changes on to them and records a
 * statistic for a strip at rest. Both builders try the view they are handed first and create a
 * page when it is of another class or refuses the record. Nothing is kept here, so the caller
 * holds the pages and offers them again.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNFeedCardPages.h"

#include "KNClasses/Floors/GroupsShared/KNNLBSGroupRecommendedView.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNHotPhotosView.h"

ui::ViewPtr KNNFeedCardPages::hotPhotoPage(const ui::ViewPtr& reused,
                                           const std::shared_ptr<KNNSocialGraphicFeedItem>& card, size_t index,
                                           bool isEnd) {
    // The cast gives null for a null view as well as for a page of another class, so the caller
    // may pass whatever it has, or nothing.
    if (const auto page = std::dynamic_pointer_cast<KNNHotPhotosView>(reused);
        page && page->showRecord(card, index, isEnd)) {
        return page;
    }
    return KNNHotPhotosView::create(card, index, isEnd);
}

ui::ViewPtr KNNFeedCardPages::groupPage(const ui::ViewPtr& reused,
                                        const std::shared_ptr<KNNSocialGraphicFeedItem>& card, size_t index,
                                        const std::shared_ptr<NewsFeedTableCellDelegate>& delegate) {
    auto page = std::dynamic_pointer_cast<KNNLBSGroupRecommendedView>(reused);
    if (!page || !page->showRecord(card, index)) {
        page = KNNLBSGroupRecommendedView::initWithItem(card, index);
    }
    if (!page) {
        return nullptr;
    }
    // The handler is set on refitted pages too, since they may carry one from an earlier call. It
    // holds the screen weakly, so a tap after the screen has gone does nothing.
    const std::weak_ptr<NewsFeedTableCellDelegate> weakDelegate = delegate;
    page->setDelegate([weakDelegate](int32_t code, const std::shared_ptr<KNNSocialGraphicFeedItem>& item, size_t at,
                                     KNNLBSGroupRecommendedView& tapped) {
        if (const auto screen = weakDelegate.lock()) {
            screen->newsFeedTableCellActionIndex(code, item, static_cast<int32_t>(at),
                                                 std::static_pointer_cast<ui::View>(tapped.shared_from_this()));
        }
    });
    return page;
}

bool KNNFeedCardPages::changeSkin(const std::shared_ptr<ui::View>& page, KCResManager& manager) {
    // Hot-photo and group pages both take the skin; false is left for a null page or another view.
    if (const auto hot = std::dynamic_pointer_cast<KNNHotPhotosView>(page)) {
        hot->changeSkinAction(manager);
        return true;
    }
    if (const auto group = std::dynamic_pointer_cast<KNNLBSGroupRecommendedView>(page)) {
        group->changeSkin(manager);
        return true;
    }
    return false;
}

void KNNFeedCardPages::recordRestingPage(const ui::ScrollView& strip) {
    // The first subview stands for the whole strip, and the empty test must come before front().
    if (!strip.subviews().empty() && std::dynamic_pointer_cast<KNNLBSGroupRecommendedView>(strip.subviews().front())) {
        KNStatistician::sharedStatistican()->addRecordWithIdentifier("gridnews", base::Array{"0"}, std::nullopt, false);
    }
}
