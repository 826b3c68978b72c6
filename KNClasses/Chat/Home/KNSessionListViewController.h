#pragma once
// The session tab of the chat home: the member's conversations as the session service lists them, kept in
// step through the service's five list callbacks (quick repeated updates of one row merged into one refresh
// 0.4 s after the first), a swipe of at least 35 points to the left on a row for its own delete button, a
// header that tells when messages are still arriving or the network is down, an empty-list picture, and a tap
// that opens the conversation (the system notices open the location-group message list).
//
// It has no bar of its own; the chat home supplies it. Main thread only; the service's callbacks only queue
// their work here.

#include "KNClasses/Chat/Home/KSSessionListDataSource.h"
#include "KNClasses/Chat/Home/KVNetWorkTableHeaderView.h"
#include "KNClasses/Floors/Components/Table/KSTableViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PanGestureRecognizer.h"

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class KNSessionListViewController : public KSTableViewController,
                                    public KNNavigationViewControllerDelegate,
                                    public KVNetWorkTableHeaderViewDelegate,
                                    public ui::GestureRecognizerDelegate {
public:
    static constexpr std::string_view kClassName = "KNSessionListViewController";
    static constexpr std::string_view kRouteName = "dedidListsViewController";
    static constexpr std::string_view kSystemNoticeRoute = "KNLBSGroupMessageListViewController";
    static constexpr double kRowHeight = 61;
    static constexpr double kHeaderHeight = 40;
    static constexpr double kMergeDelay = 0.4;
    static constexpr double kMinimumSwipe = 35;
    static constexpr std::string_view kOpenActionCode = "11028";

    static void registerClass();

    KNSessionListViewController();
    ~KNSessionListViewController() override;

    void initWithParams(const base::Value& params) override { (void)params; }
    void refreshWithParams(const base::Value& params) override { (void)params; }

    // --- The list
    void createDataSource();
    int numbersOfTableCell();
    void updateController();
    void configSessionService();
    void disableConfigSessionService();
    std::shared_ptr<KSSessionListDataSource> sessionDataSource() const;

    // --- Opening a row
    void didSelectObject(const KSObjectPtr& object, const ui::IndexPath& indexPath) override;
    bool isClickPublicAccount(const KSChatSession& session);

    // --- Swipe to delete
    void handlePan(ui::PanGestureRecognizer& pan);
    // The row under a point of the table (sessionCount when below the rows).
    int tranPointToIndex(gfx::Point point) const;
    static bool isSuitWidthFromPoint(gfx::Point start, gfx::Point end);
    void computeDelete(ui::Button& button);
    void dismisslDelete();
    bool shouldBegin(ui::GestureRecognizer& recognizer) override;
    bool shouldRecognizeSimultaneously(ui::GestureRecognizer& recognizer, ui::GestureRecognizer& other) override;
    std::optional<ui::TableViewCellEditingStyle> editingStyleForRowAtIndexPath(ui::TableView& tableView,
                                                                               const ui::IndexPath& indexPath) override;

    // --- Connection header
    void showNetWork();
    void setNetworkState(int state);
    void networkchanged();
    void showNetWorkstate(const base::Notification& notification);
    void showEmpty(bool show) override;
    void newMessage();
    void quitGroup(const base::Notification& notification);
    void appBecomActivite() { bForeground_ = true; }

    void kvNetWorkTableHeaderDidTriggerRefresh(KVNetWorkTableHeaderView&) override {}
    bool kvNetWorkTableHeaderDataSourceIsLoading(KVNetWorkTableHeaderView&) override { return false; }
    std::shared_ptr<ui::ScrollView> kvNetWorkTableHeaderDataSourceCanceled(KVNetWorkTableHeaderView&) override;

    // --- Screen
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void changeSkinAction(KCResManager& manager) override;

    // For the chat home and tests.
    const std::shared_ptr<KVNetWorkTableHeaderView>& headView() const { return headView_; }
    const std::shared_ptr<ui::Button>& deleteButton() const { return deleteButton_; }
    const std::shared_ptr<ui::Button>& maskButton() const { return maskButton_; }
    const std::shared_ptr<ui::ImageView>& emptyImageView() const { return emptyView_; }
    const std::shared_ptr<ui::PanGestureRecognizer>& panGesture() const { return panGesture_; }
    int sessionCount() const { return sessionCount_; }
    bool shouldNext() const { return shouldNext_; }

private:
    void onMain(std::function<void(KNSessionListViewController&)> work);
    // Applies the pending row refresh at once; true when there was one.
    bool flush();
    void reset();
    void reloadRow(size_t index);
    void sessionUpdated(const KSChatSessionPtr& session, size_t index);
    void handleUpdateIdxWithSession(const KSChatSessionPtr& session, size_t index);
    void openRow(const KSChatSessionItem& item);
    double rowsOffset() const;

    std::shared_ptr<ui::ImageView> emptyView_;
    std::shared_ptr<ui::PanGestureRecognizer> panGesture_;
    std::shared_ptr<ui::Button> deleteButton_;
    std::shared_ptr<ui::Button> maskButton_;
    std::shared_ptr<ui::View> hideView_;
    std::shared_ptr<KVNetWorkTableHeaderView> headView_;
    gfx::Point startPoint_;
    int sessionCount_ = 0;
    std::atomic<int> updateIndex_{-1};
    KSChatSessionPtr updateSession_;
    bool isValid_ = false;
    base::DelayedCall scheduledRefresh_;
    bool shouldNext_ = true;
    bool bForeground_ = false;
    bool bShowNetWorkState_ = false;
    std::vector<base::ObserverToken> loadTokens_;
    std::vector<base::ObserverToken> appearTokens_;
};
