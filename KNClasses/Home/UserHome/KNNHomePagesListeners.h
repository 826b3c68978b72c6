#pragma once
// The homes' listeners: each takes the delegate interfaces one kind of caller uses (the models, the table and
// its get-more row, the feed cells and their sheet, the grids, the header's refresh and head, the comment bar)
// and hands the call to the home. They hold the home weakly: a call after it went does nothing and answers
// what an absent delegate would.
//
// Main thread only.

#include "KNClasses/Floors/Components/Table/KVRefreshTableHeaderView.h"
#include "KNClasses/Floors/Lists/KNModelDelegate.h"
#include "KNClasses/Floors/Main/KNCatalogHeaderView.h"
#include "KNClasses/Floors/NewsFeedCell/KNNGetMoreTableViewCell.h"
#include "KNClasses/Floors/NewsFeedCell/NewsFeedTableCellDelegate.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedListObserver.h"
#include "KNClasses/Floors/NewsFeedShared/KNCommentListModel.h"
#include "KNClasses/Floors/Publisher/KNMiniPublisherView.h"
#include "KNClasses/Home/UserHome/KNNHomeListener.h"

#include "platform/ui/TableView.h"

#include <memory>
#include <utility>

class KNNHomePagesViewController;

// The sub-pages' models: their loads, and the feed and board lists' asks to let go of the table.
class KNNHomeModelNews final : public KNModelDelegate,
                               public KNNNewsFeedListObserver,
                               public KNCommentListObserver,
                               public KNNHomeListener<KNNHomePagesViewController> {
public:
    using KNNHomeListener::KNNHomeListener;
    void modelDidStartLoad(KNModel& model) override;
    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;
    void modelDidCancelLoad(KNModel& model) override;
    void setTableViewDelegate(bool attached) override;
    void finishGetNewsFeedFromCache() override {}
    bool tableViewIsGettingCellHeight() const override { return false; }
};

// The table's rows and its get-more row.
class KNNHomeRowsSource final : public ui::TableViewDataSource,
                                public KNNGetMoreTableViewCellDelegate,
                                public KNNHomeListener<KNNHomePagesViewController> {
public:
    using KNNHomeListener::KNNHomeListener;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void startLoadingAction() override;
};

// The feed cells' taps, and their more sheet's.
class KNNHomeFeedCells final : public NewsFeedTableCellDelegate, public KNNHomeListener<KNNHomePagesViewController> {
public:
    using KNNHomeListener::KNNHomeListener;
    void newsFeedTableCellAction(int32_t code, const KNNFeedItemPtr& data) override;
    bool newsFeedTableCellActionCellFrame(int32_t code, const KNNFeedItemPtr& data, const gfx::Rect& frame) override;
    bool newsFeedMoreOperation(int32_t mask, const KNNFeedItemPtr& data) override;
    bool attributedLabelAtAction(const std::shared_ptr<KCUser>& user) override;
    bool attributedLabelLinkAction(const std::string& linkUrl) override;
    std::optional<bool> checkIsMyHomePage() override;
    std::optional<int32_t> currentHomePageSubPage() override;
    bool popupPhotoView(const std::shared_ptr<ui::View>& imageView, const gfx::Rect& fromFrame,
                        const KNNFeedItemPtr& data) override;
};

using KNNHomeGrids = KNNGridListener<KNNHomePagesViewController>;

// The header's pull to refresh and its head picture's touches.
class KNNHomeHeaderTouches final : public KVRefreshTableHeaderDelegate,
                                   public KNCatalogHeaderViewDelegate,
                                   public KNNHomeListener<KNNHomePagesViewController> {
public:
    using KNNHomeListener::KNNHomeListener;
    void kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) override;
    bool kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView& header) override;
    std::shared_ptr<ui::ScrollView> kvRefreshTableHeaderDataSourceCanceled(KVRefreshTableHeaderView& header) override;
    void touchBeginWithHeaderView(KNCatalogHeaderView& header) override;
    void touchEndWithHeaderView(KNCatalogHeaderView& header, bool isInside) override;
    void touchCancelWithHeaderView(KNCatalogHeaderView& header) override;
};

// The comment bar's sends and its @-picker.
class KNNHomeCommentBar final : public KNMiniPublisherDelegate, public KNNHomeListener<KNNHomePagesViewController> {
public:
    using KNNHomeListener::KNNHomeListener;
    bool atFriendFinished(const base::Array& friends, bool dismissed) override;
    void onClickMiniPublisherSendButton(const base::Dictionary& info, const base::Dictionary& userInfo) override;
};

// One of each, made together once the home is shared.
struct KNNHomeListeners {
    explicit KNNHomeListeners(const std::weak_ptr<KNNHomePagesViewController>& home);
    std::shared_ptr<KNNHomeModelNews> models;
    std::shared_ptr<KNNHomeRowsSource> rows;
    std::shared_ptr<KNNHomeFeedCells> cells;
    std::shared_ptr<KNNHomeGrids> grids;
    std::shared_ptr<KNNHomeHeaderTouches> header;
    std::shared_ptr<KNNHomeCommentBar> commentBar;
};
