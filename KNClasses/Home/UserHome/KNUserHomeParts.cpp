/*
 * Stateless building blocks for a member's home, called by the screen that owns the views and
 * state. For the scrolling, buildScrollViews nests a content view in an outer one, followScroll
 * passes movement between the two, and collapse slides the outer view up and then switches its
 * scrolling off until a pull on the inner view switches it on again. For a timeline, timelineCell
 * finds or makes a cell and show fills it, in that order. The check-in runs in two steps:
 * openPlaceList shows the places, and the chosen one comes back to the home, which passes it to
 * checkInAt.
 */
#include "KNClasses/Home/UserHome/KNUserHomeParts.h"

#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Publishing/PublishingRoutes.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/View.h"

#include <cmath>

bool KNUserHomeParts::flag(const base::Value& reply, std::string_view key) {
    // Either reading may come back empty; the defaults 0 and false then leave the flag unset.
    const base::Value& value = reply.find(key);
    return value.asInt64().value_or(0) == 1 || value.asBool().value_or(false);
}

std::string KNUserHomeParts::headURL(const base::Value& reply) {
    std::string head(reply.find("main_url").asString().value_or(""));
    const base::Value& urls = reply.find("user_urls");
    // Example: with "main_url" A, a "flex_url" containing "/wap/figure/" and a "main_url" of B
    // inside "user_urls", the result is B. With an ordinary "flex_url" it stays A.
    const std::string flex(urls.find("flex_url").asString().value_or(""));
    // The image host's default figure for members without a head photo.
    if ((!flex.empty() && flex.find("/wap/figure/") != std::string::npos) || head.empty()) {
        // Falls back to the picture already read, so a reply without the inner "main_url" keeps A.
        // The result is empty when neither place has a picture, and callers have to test for that.
        head = std::string(urls.find("main_url").asString().value_or(head));
    }
    return head;
}

// Scrolling is switched off in the completion, not before, so the outer view stays scrollable
// during the 0.4 seconds of the slide. The completion ignores the bool it receives, so an
// interrupted slide locks the view as well.
void KNUserHomeParts::collapse(const std::shared_ptr<ui::ScrollView>& back, double lock) {
    const std::weak_ptr<ui::ScrollView> weak = back;
    ui::View::animate(kCollapseSeconds,
                      base::bindWeak(weak,
                                     [lock](ui::ScrollView& view) {
                                         view.setContentOffset({0, lock});
                                     }),
                      base::bindWeak(weak, [](ui::ScrollView& view, bool) { view.setScrollEnabled(false); }));
}

KNUserHomeParts::ScrollViews KNUserHomeParts::buildScrollViews(ui::View& root, double top, double coverHeight,
                                                               double collapsedCover,
                                                               const std::shared_ptr<ui::View>& overlay,
                                                               std::weak_ptr<ui::ScrollViewDelegate> delegate) {
    const gfx::Size screen = gfx::Screen::size();
    const gfx::Color background =
        KCResManager::sharedInstance()->colorForKey("38aFriendListBackgroundColor").value_or(gfx::Color::white(0.95));
    // A root that has not been laid out has height 0, and the screen less 20 points stands in. On
    // a screen 480 high that gives 460, and with `top` at 44 an outer view 416 high.
    const double viewHeight = root.bounds().height() > 0 ? root.bounds().height() : screen.height - 20;
    ScrollViews views;
    views.back = std::make_shared<ui::ScrollView>(gfx::Rect(0, top, screen.width, viewHeight - top));
    views.back->setTag(10001);
    views.back->setShowsVerticalScrollIndicator(false);
    views.back->setShowsHorizontalScrollIndicator(false);
    views.back->setBackgroundColor(background);
    views.back->setAlwaysBounceVertical(true);
    views.back->setDelegate(delegate);
    // Sized for the collapsed state. With an outer height of 416 and a collapsed cover of 70 the
    // content is 346 high; once a cover of 246 has scrolled up by 176, the content starts at 70
    // and ends exactly at 416.
    const double contentHeight = views.back->bounds().height() - collapsedCover;
    views.content = std::make_shared<ui::ScrollView>(gfx::Rect(0, coverHeight, screen.width, contentHeight));
    views.content->setTag(10002);
    views.content->setAlwaysBounceVertical(true);
    views.content->setBackgroundColor(background);
    // The last use of the weak pointer, so it may be moved here; a use further down would find it
    // empty.
    views.content->setDelegate(std::move(delegate));
    // One point taller than the view itself, so there is something to scroll even when the content
    // is short.
    views.content->setContentSize(gfx::Size(screen.width, contentHeight + 1));
    views.back->addSubview(views.content);
    if (overlay) {
        overlay->removeFromSuperview();
        overlay->setFrame(gfx::Rect(0, 0, screen.width, contentHeight));
        views.content->addSubview(overlay);
    }
    // The table is returned without a parent, and the outer view is not added to `root`, which is
    // only measured here. Adding both, and giving the outer view its content size, is left to the
    // caller.
    views.table = ui::TableView::create(gfx::Rect(0, 0, screen.width, contentHeight));
    views.table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    views.table->setBackgroundColor(background);
    return views;
}

void KNUserHomeParts::followScroll(ui::ScrollView& scrolled, const std::shared_ptr<ui::ScrollView>& back,
                                   const ui::ScrollView& content, const ui::ScrollView* table, double lock) {
    // Truncation goes toward zero, so the thresholds below work on whole points: -2.9 becomes -2
    // and does not count as a pull, 4.9 becomes 4 and does not collapse the header.
    const double y = std::trunc(scrolled.contentOffset().y);
    if (&scrolled == back.get()) {
        // The first half matters only for a negative lock. Setting the offset may report a scroll
        // again, but y is then the truncated lock, which is not above the lock, so the correction
        // does not repeat.
        if (y > 0 && y > lock) {
            back->setContentOffset(gfx::Point(0, lock));
            back->setScrollEnabled(false);
        }
        // Catches an outer view left part way while the content is already scrolled: with the
        // content at 6, the outer view at 100 and a lock of 176, it slides on to 176.
        if (content.contentOffset().y > 5 && back->contentOffset().y < lock) {
            collapse(back, lock);
        }
        return;
    }
    // A null `table` matches nothing here, so a home without a table is followed through its
    // content view alone.
    if (&scrolled != &content && &scrolled != table) {
        return;
    }
    // Between -3 and 5 nothing changes. That gap keeps small movements around the top from
    // switching between the locked and the free state.
    if (y <= -3) {
        back->setScrollEnabled(true);
    } else if (y >= 5 && back->contentOffset().y < lock) {
        collapse(back, lock);
    }
}

ui::TableViewCellPtr KNUserHomeParts::timelineLastRow(ui::TableView& table, bool hasMore,
                                                      const std::shared_ptr<KNNGetMoreTableViewCellDelegate>& delegate,
                                                      std::shared_ptr<KNNGetMoreTableViewCell>& getMore,
                                                      std::shared_ptr<KNNGetMoreTableViewCell>& noMore) {
    // Two identifiers keep the two kinds of row apart in the reuse pool, so a reused row already
    // has the right text and its delegate needs no new setting.
    const std::string identifier(hasMore ? KNNGetMoreTableViewCell::identifier()
                                         : KNNGetMoreTableViewCell::noMoreIdentifier());
    auto last = std::dynamic_pointer_cast<KNNGetMoreTableViewCell>(table.dequeueReusableCellWithIdentifier(identifier));
    if (!last) {
        last = KNNGetMoreTableViewCell::create(identifier, hasMore ? "点击查看更多" : "无更多内容");
        if (hasMore) {
            last->setGetMoreTableViewCellDelegate(delegate);
            // `getMore` keeps the first row made, while `noMore` takes each newly made one. A
            // reused row changes neither.
            if (!getMore) {
                getMore = last;
            }
        } else {
            noMore = last;
        }
    }
    return last;
}

std::shared_ptr<KNNNewsFeedCell>
KNUserHomeParts::timelineCell(ui::TableView& table, const KNNFeedItemPtr& item,
                              const std::shared_ptr<NewsFeedTableCellDelegate>& delegate, bool blogs) {
    // An entry without an identifier of its own still needs a reuse key, hence the shared
    // "BlankCell".
    const std::string identifier = KNNNewsFeedCell::cellIdentifier(item).value_or("BlankCell");
    auto feed = std::dynamic_pointer_cast<KNNNewsFeedCell>(table.dequeueReusableCellWithIdentifier(identifier));
    if (!feed) {
        feed = KNNNewsFeedCell::cellWithObject(item, 2, identifier);
    }
    // Set on reused cells too, since the pooled cell may have served another kind of timeline. The
    // result can be null when no cell could be made, so callers must check it.
    if (feed) {
        feed->setNewsFeedTableCellDelegate(delegate);
        feed->setNewsFeedCellType(blogs ? 1 : 0);
    }
    return feed;
}

void KNUserHomeParts::show(KNNNewsFeedCell& cell, const KNNFeedItemPtr& item, const ui::TableView& table, bool blogs) {
    // Blogs take the home's list layout; the other timelines show their rows as the feed does.
    if (blogs) {
        cell.setUserHomeObject(item);
    } else {
        cell.setObject(item);
    }
    // Dragging covers the finger on the table, decelerating the glide after it lifts. A row shown
    // during either gets its content but no picture from this call.
    if (!table.isDragging() && !table.isDecelerating()) {
        cell.loadMyImage();
    }
}

ui::ButtonPtr KNUserHomeParts::wideAcceptButton(const std::string& title, const gfx::Rect& frame) {
    auto skin = KCResManager::sharedInstance();
    auto button = ui::Button::create(frame);
    button->setTitle(title, ui::ControlStateNormal);
    button->titleLabel()->setFont(skin->fontForKey("acceptFriendBtnLabel").value_or(gfx::Font::boldSystemFont(17)));
    button->setTitleColor(skin->colorForKey("acceptFriendBtnLabel").value_or(gfx::Color::white(0.2)),
                          ui::ControlStateNormal);
    // The offset is set only together with a skin colour, so a skin without one leaves the title's
    // shadow untouched.
    if (const auto shadow = skin->colorForKey("acceptShadowColor")) {
        button->setTitleShadowColor(*shadow, ui::ControlStateNormal);
        button->titleLabel()->setShadowOffset(gfx::Size(0, 1));
    }
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("addFriend_btn_bg"),
                               ui::ControlStateNormal);
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("addFriend_btn_bg_hl"),
                               ui::ControlStateHighlighted);
    return button;
}

void KNUserHomeParts::openPlaceList(const std::shared_ptr<KNPoiListDelegate>& home) {
    // Recorded before the checks below, so the tap counts even when no place list can be shown.
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("10310");
    const auto places = HomeRoutes::makePlaceList(home);
    if (const auto app = KSAppDelegate::sharedInstance(); app && places) {
        app->presentModelViewController(places, nullptr, PublishingRoutes::kSlideAnimation);
    }
}

void KNUserHomeParts::checkInAt(const base::Value& place, const std::shared_ptr<KSModelViewDelegate>& home) {
    const auto app = KSAppDelegate::sharedInstance();
    if (place.isNull() || !app) {
        return;
    }
    // A place that is not a dictionary still opens the publisher, with empty details; only a null
    // place stops the check-in.
    const auto publisher = PublishingRoutes::kPublisher.make(
        {PublishingRoutes::kCheckIn, place.isDictionary() ? place.asDictionary() : base::Dictionary()});
    if (!publisher) {
        return;
    }
    // The place list gives way to the publisher.
    app->setModelViewControllers({publisher}, {home}, PublishingRoutes::kSlideAnimation);
}

std::shared_ptr<KNCatalogHeaderView> KNUserHomeParts::headTouchLayer(bool ownHome,
                                                                     std::weak_ptr<KNCatalogHeaderViewDelegate> home) {
    auto layer = std::make_shared<KNCatalogHeaderView>(gfx::Rect(0, 0, 70, 70));
    // The tag is what the home reads when the finger lifts, to choose between changing the own
    // head and enlarging another member's. `home` comes in weakly, so the caller has to keep that
    // object alive.
    layer->setTag(ownHome ? kOwnHeadTouchTag : kOtherHeadTouchTag);
    layer->setBackgroundColor(gfx::Color::clearColor());
    layer->setHeadDelegate(std::move(home));
    return layer;
}

void KNUserHomeParts::shadeHead(KNCatalogHeaderView& layer) {
    auto shade = ui::View::create(layer.bounds());
    shade->setTag(kHeadShadeTag);
    shade->setBackgroundColor(gfx::Color(0, 0, 0, 0.4));
    // Without interaction the shade lets touches through to the layer below, which is the one that
    // reports the lift or the cancel that takes the shade away.
    shade->setUserInteractionEnabled(false);
    layer.addSubview(shade);
}

void KNUserHomeParts::unshadeHead(KNCatalogHeaderView& layer) {
    // Loops because two presses without a lift between them would leave two shades. Each pass
    // removes the one it found, so the search ends.
    while (const auto shade = layer.viewWithTag(kHeadShadeTag)) {
        shade->removeFromSuperview();
    }
}
