/*
 * Passes the callbacks of a home's models, table, feed cells, header and comment bar on to the
 * home screen. Each method forwards its arguments to the home's method, through with() where
 * nothing is returned and through ask() where an answer is needed. Both lock the weak pointer for
 * the length of the call, so the home cannot go away in the middle of it. Once the home is gone,
 * with() does nothing and ask() returns the fallback given as its first argument.
 */
#include "KNClasses/Home/UserHome/KNNHomePagesListeners.h"

#include "KNClasses/Home/UserHome/KNNHomePagesViewController.h"

using Home = KNNHomePagesViewController;

// Every listener gets its own weak pointer to the home, so a home that owns this set forms no
// ownership cycle with it.
KNNHomeListeners::KNNHomeListeners(const std::weak_ptr<Home>& home)
    : models(std::make_shared<KNNHomeModelNews>(home)), rows(std::make_shared<KNNHomeRowsSource>(home)),
      cells(std::make_shared<KNNHomeFeedCells>(home)), grids(std::make_shared<KNNHomeGrids>(home)),
      header(std::make_shared<KNNHomeHeaderTouches>(home)), commentBar(std::make_shared<KNNHomeCommentBar>(home)) {}

// --- Models

void KNNHomeModelNews::modelDidStartLoad(KNModel& model) {
    // Capturing by reference is sound here and below because with() and ask() run the lambda
    // before they return; it must not be stored or posted for later.
    with([&](Home& home) { home.modelDidStartLoad(model); });
}

void KNNHomeModelNews::modelDidFinishLoad(KNModel& model) {
    with([&](Home& home) { home.modelDidFinishLoad(model); });
}

void KNNHomeModelNews::modelDidFailLoadWithError(KNModel& model, const KCError& error) {
    with([&](Home& home) { home.modelDidFailLoadWithError(model, error); });
}

void KNNHomeModelNews::modelDidCancelLoad(KNModel& model) {
    with([&](Home& home) { home.modelDidCancelLoad(model); });
}

void KNNHomeModelNews::setTableViewDelegate(bool attached) {
    with([&](Home& home) { home.setTableViewDelegate(attached); });
}

// --- The table

int KNNHomeRowsSource::numberOfRowsInSection(ui::TableView& tableView, int section) {
    // With the home gone the table has no rows, which agrees with the null cell returned below.
    return ask(0, [&](Home& home) { return home.numberOfRowsInSection(tableView, section); });
}

ui::TableViewCellPtr KNNHomeRowsSource::cellForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) {
    // The fallback fixes the return type of ask(), so the null pointer has to be spelled with its
    // type; a plain nullptr would not deduce the cell pointer.
    return ask(ui::TableViewCellPtr(), [&](Home& home) { return home.cellForRowAtIndexPath(tableView, indexPath); });
}

void KNNHomeRowsSource::startLoadingAction() {
    with([](Home& home) { home.startLoadingAction(); });
}

// --- Feed cells

void KNNHomeFeedCells::newsFeedTableCellAction(int32_t code, const KNNFeedItemPtr& data) {
    with([&](Home& home) { home.newsFeedTableCellAction(code, data); });
}

bool KNNHomeFeedCells::newsFeedTableCellActionCellFrame(int32_t code, const KNNFeedItemPtr& data,
                                                        const gfx::Rect& frame) {
    // For the feed cells' yes or no questions, false is also the answer after the home has gone,
    // so a caller cannot tell the two cases apart.
    return ask(false, [&](Home& home) { return home.newsFeedTableCellActionCellFrame(code, data, frame); });
}

bool KNNHomeFeedCells::newsFeedMoreOperation(int32_t mask, const KNNFeedItemPtr& data) {
    return ask(false, [&](Home& home) { return home.newsFeedMoreOperation(mask, data); });
}

bool KNNHomeFeedCells::attributedLabelAtAction(const std::shared_ptr<KCUser>& user) {
    return ask(false, [&](Home& home) { return home.attributedLabelAtAction(user); });
}

bool KNNHomeFeedCells::attributedLabelLinkAction(const std::string& linkUrl) {
    return ask(false, [&](Home& home) { return home.attributedLabelLinkAction(linkUrl); });
}

std::optional<bool> KNNHomeFeedCells::checkIsMyHomePage() {
    // Empty means that no home is there to ask, which differs from false, the answer of a living
    // home that is not the member's own.
    return ask(std::optional<bool>(), [](Home& home) { return std::optional<bool>(home.isOwnHome()); });
}

std::optional<int32_t> KNNHomeFeedCells::currentHomePageSubPage() {
    // As above, an empty result stands for a home that is gone, so no page id has to be set aside
    // for that case.
    return ask(std::optional<int32_t>(), [](Home& home) { return std::optional<int32_t>(home.shownPageId()); });
}

bool KNNHomeFeedCells::popupPhotoView(const std::shared_ptr<ui::View>& imageView, const gfx::Rect& fromFrame,
                                      const KNNFeedItemPtr& data) {
    return ask(false, [&](Home& home) { return home.popupPhotoView(imageView, fromFrame, data); });
}

// --- The header

void KNNHomeHeaderTouches::kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) {
    with([&](Home& home) { home.kvRefreshTableHeaderDidTriggerRefresh(header); });
}

bool KNNHomeHeaderTouches::kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView& header) {
    // A home that is gone counts as not loading.
    return ask(false, [&](Home& home) { return home.kvRefreshTableHeaderDataSourceIsLoading(header); });
}

std::shared_ptr<ui::ScrollView>
KNNHomeHeaderTouches::kvRefreshTableHeaderDataSourceCanceled(KVRefreshTableHeaderView& header) {
    // The result is null once the home is gone, so the caller has to check it before using the
    // scroll view.
    return ask(std::shared_ptr<ui::ScrollView>(),
               [&](Home& home) { return home.kvRefreshTableHeaderDataSourceCanceled(header); });
}

void KNNHomeHeaderTouches::touchBeginWithHeaderView(KNCatalogHeaderView& header) {
    with([&](Home& home) { home.touchBeginWithHeaderView(header); });
}

void KNNHomeHeaderTouches::touchEndWithHeaderView(KNCatalogHeaderView& header, bool isInside) {
    with([&](Home& home) { home.touchEndWithHeaderView(header, isInside); });
}

void KNNHomeHeaderTouches::touchCancelWithHeaderView(KNCatalogHeaderView& header) {
    with([&](Home& home) { home.touchCancelWithHeaderView(header); });
}

// --- The comment bar

bool KNNHomeCommentBar::atFriendFinished(const base::Array& friends, bool dismissed) {
    return ask(false, [&](Home& home) { return home.atFriendFinished(friends, dismissed); });
}

void KNNHomeCommentBar::onClickMiniPublisherSendButton(const base::Dictionary& info, const base::Dictionary& userInfo) {
    // Nothing is kept for later: if the home is gone when the button is tapped, the comment is
    // dropped without a sign to the caller.
    with([&](Home& home) { home.onClickMiniPublisherSendButton(info, userInfo); });
}
