#pragma once
// Public pages the server finds for a text, 10 a page with a load-more row, each row opening the page's
// native home. Nothing found says so; a failed page keeps what is shown and says why.
//
// Also opened by its class name with {"keyword": text}. Make it with KNBaseViewController::make and give it the
// text with initWithKeyWord. Main thread only.

#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Home/UserHome/KNPublicPageOnLineSearchModel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNNPublicPageOnlineViewController : public KNNavigationTableViewController,
                                          public KNNavigationViewControllerDelegate {
public:
    static constexpr std::string_view kTitle = "搜索结果";
    static constexpr std::string_view kNothingFound = "没有找到符合搜索条件的用户";
    static constexpr std::string_view kCellId = "onlinePageCell";
    static constexpr std::string_view kLoadMoreId = "recommendLoadmoreCell";

    static void registerClass();
    // The page's home, pushed on the screen's navigation (the main screen's active content when it has none).
    static void openPageHome(const ui::ViewController& from, int64_t pageId);
    static void pushOnActiveContent(const ui::ViewController& from, std::shared_ptr<ui::ViewController> screen);

    // A missing text searches the empty one.
    void initWithKeyWord(const std::optional<std::string>& keyWord);
    void initWithParams(const base::Value& params) override;
    const std::string& keyWord() const { return keyWord_; }
    std::shared_ptr<KNPublicPageOnLineSearchModel> searchModel() const;

    void createModel() override;
    void loadView() override;
    void viewDidLoad() override;
    void kelvorViewDidUnload() override;
    void changeSkinAction(KCResManager& manager) override;

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    void modelDidStartLoad(KNModel& model) override;
    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;
    void modelDidCancelLoad(KNModel& model) override;

private:
    std::string keyWord_;
};
