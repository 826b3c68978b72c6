#include "KNClasses/NewsFeedCells/Kinds/KNNFeedCardPages.h"

#include "KNClasses/Floors/GroupsShared/KNNLBSGroupRecommendedView.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNHotPhotosView.h"

void KNNFeedCardPages::addHotPhotoPages(ui::ScrollView& strip, const std::shared_ptr<KNNSocialGraphicFeedItem>& card,
                                        size_t shown) {
    for (size_t i = 0; i < shown; ++i) {
        strip.addSubview(KNNHotPhotosView::create(card, i, false));
    }
    strip.addSubview(KNNHotPhotosView::create(card, shown, true));
}

void KNNFeedCardPages::addGroupPages(ui::ScrollView& strip, const std::shared_ptr<KNNSocialGraphicFeedItem>& card,
                                     size_t shown, const std::shared_ptr<NewsFeedTableCellDelegate>& delegate) {
    const std::weak_ptr<NewsFeedTableCellDelegate> weakDelegate = delegate;
    for (size_t i = 0; i < shown; ++i) {
        auto page = KNNLBSGroupRecommendedView::initWithItem(card, i);
        if (!page) {
            continue;
        }
        page->setDelegate([weakDelegate](int32_t code, const std::shared_ptr<KNNSocialGraphicFeedItem>& item,
                                         size_t index, KNNLBSGroupRecommendedView& tapped) {
            if (const auto screen = weakDelegate.lock()) {
                screen->newsFeedTableCellActionIndex(code, item, static_cast<int32_t>(index),
                                                     std::static_pointer_cast<ui::View>(tapped.shared_from_this()));
            }
        });
        strip.addSubview(page);
    }
}

bool KNNFeedCardPages::changeSkin(const std::shared_ptr<ui::View>& page, KCResManager& manager) {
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
    if (!strip.subviews().empty() && std::dynamic_pointer_cast<KNNLBSGroupRecommendedView>(strip.subviews().front())) {
        KNStatistician::sharedStatistican()->addRecordWithIdentifier("gridnews", base::Array{"0"}, std::nullopt, false);
    }
}
