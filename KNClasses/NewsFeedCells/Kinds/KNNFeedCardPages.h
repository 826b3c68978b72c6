#pragma once
// The pages of two recommendation cards, as the card cell puts them into its strip: hot photos (one page per
// shown record and the closing "更多内容" page) and recommended groups (one page per shown record, whose taps
// reach the feed screen as the card's actions 27 to 29 with the page's index). A page the cell showed before
// is made over for the new record instead of building another.
//
// Main thread only.

#include "KNClasses/Floors/NewsFeedCell/NewsFeedTableCellDelegate.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSocialGraphicFeedItem.h"

#include "core/Skin/KCResManager.h"
#include "platform/ui/ScrollView.h"

#include <memory>

struct KNNFeedCardPages {
    // A page of the card's record `index` (the closing page when `isEnd`): `reused` made over for it when it is
    // such a page and can be, a new one otherwise.
    static ui::ViewPtr hotPhotoPage(const ui::ViewPtr& reused, const std::shared_ptr<KNNSocialGraphicFeedItem>& card,
                                    size_t index, bool isEnd);
    // The same for a group page; none when the card has no record at `index`.
    static ui::ViewPtr groupPage(const ui::ViewPtr& reused, const std::shared_ptr<KNNSocialGraphicFeedItem>& card,
                                 size_t index, const std::shared_ptr<NewsFeedTableCellDelegate>& delegate);
    // A hot-photo page follows the skin; other pages are left alone. True when the page was one.
    static bool changeSkin(const std::shared_ptr<ui::View>& page, KCResManager& manager);
    // The statistics a card records when its strip comes to rest on a group page.
    static void recordRestingPage(const ui::ScrollView& strip);
};
