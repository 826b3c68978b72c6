#pragma once
// What both member homes read and do alike: the profile summary's flags and head picture, the head's touch layer
// with its press shade, the header sliding
// up to its collapsed place, the upload of a new own head photo, and the check-in through the place list.
//
// Main thread only.

#include "KNClasses/Floors/Main/KNCatalogHeaderView.h"
#include "KNClasses/Floors/NewsFeedCell/KNNGetMoreTableViewCell.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"
#include "KNClasses/Floors/NewsFeedCell/NewsFeedTableCellDelegate.h"
#include "KNClasses/Floors/Shell/KSModalViewStack.h"
#include "KNClasses/Home/HomeRoutes.h"

#include "KCCommon/KCError.h"

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct KNUserHomeParts {
    static constexpr double kCollapseSeconds = 0.4;
    // The head photo's touch layer on the own home and on another member's, and its shade while pressed.
    static constexpr int kOwnHeadTouchTag = 100041;
    static constexpr int kOtherHeadTouchTag = 100042;
    static constexpr int kHeadShadeTag = 654321;

    // The touch layer over a head photo of 70 points, tagged for the own home or another member's.
    static std::shared_ptr<KNCatalogHeaderView> headTouchLayer(bool ownHome,
                                                               std::weak_ptr<KNCatalogHeaderViewDelegate> home);
    // The dark shade over the layer while a finger is on it; taken away when the finger lifts or leaves.
    static void shadeHead(KNCatalogHeaderView& layer);
    static void unshadeHead(KNCatalogHeaderView& layer);

    // The two nested scroll views of a home under its bar, in `root`: the outer one (tag 10001) holds the cover
    // of `coverHeight` and, below it, the content view (tag 10002), which fills what stays under the collapsed
    // header and holds the overlay; and the sub-pages' table, not placed yet. Both views report to `delegate`.
    struct ScrollViews {
        std::shared_ptr<ui::ScrollView> back;
        std::shared_ptr<ui::ScrollView> content;
        std::shared_ptr<ui::TableView> table;
    };
    static ScrollViews buildScrollViews(ui::View& root, double top, double coverHeight, double collapsedCover,
                                        const std::shared_ptr<ui::View>& overlay,
                                        std::weak_ptr<ui::ScrollViewDelegate> delegate);
    // What a home's header does as one of its scroll views moves: the outer view stops at `lock` and the header
    // collapses once the sub-page scrolls up 5 points; a pull of 3 points on the sub-page frees the outer view.
    static void followScroll(ui::ScrollView& scrolled, const std::shared_ptr<ui::ScrollView>& back,
                             const ui::ScrollView& content, const ui::ScrollView* table, double lock);
    // The last row of a home's timeline: "点击查看更多" that asks `delegate` for the next page (kept in
    // `getMore`), or "无更多内容" (kept in `noMore`).
    static ui::TableViewCellPtr timelineLastRow(ui::TableView& table, bool hasMore,
                                                const std::shared_ptr<KNNGetMoreTableViewCellDelegate>& delegate,
                                                std::shared_ptr<KNNGetMoreTableViewCell>& getMore,
                                                std::shared_ptr<KNNGetMoreTableViewCell>& noMore);
    // The feed cell of a timeline entry, reused or made, reporting to `delegate`; blogs take the home's list
    // layout. show() puts the entry in and loads its pictures unless the table moves.
    static std::shared_ptr<KNNNewsFeedCell> timelineCell(ui::TableView& table, const KNNFeedItemPtr& item,
                                                         const std::shared_ptr<NewsFeedTableCellDelegate>& delegate,
                                                         bool blogs);
    static void show(KNNNewsFeedCell& cell, const KNNFeedItemPtr& item, const ui::TableView& table, bool blogs);
    // The full-width skinned button that offers a relation (add a friend, follow a page) above a closed page.
    static ui::ButtonPtr wideAcceptButton(const std::string& title, const gfx::Rect& frame);
    // A flag of the reply given as 1 or true; missing is false.
    static bool flag(const base::Value& reply, std::string_view key);
    // The head picture: "main_url", or the large picture of "user_urls" when the resized one is the server's
    // default figure or there is no main picture.
    static std::string headURL(const base::Value& reply);
    // Slides the outer view to the lock offset, then stops it scrolling.
    static void collapse(const std::shared_ptr<ui::ScrollView>& back, double lock);
    // The own home's check-in: the place list over the home, then the check-in publisher of the chosen place in
    // the list's stead (the home its modal delegate).
    static void openPlaceList(const std::shared_ptr<KNPoiListDelegate>& home);
    static void checkInAt(const base::Value& place, const std::shared_ptr<KSModelViewDelegate>& home);
};
