#pragma once
// A developer page on route "newsFeedTest": one large page of raw feeds from the server, each shown as
// marked-up text, without the feed model or feed cells. No screen links to it.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/Value.h"
#include "platform/ui/TableView.h"

#include <memory>

class KNNTestViewController : public KNNavigationViewController,
                              public KNNavigationViewControllerDelegate,
                              public ui::TableViewDataSource {
public:
    static constexpr std::string_view kRoute = "newsFeedTest";
    static constexpr std::string_view kClassName = "KNNTestViewController";
    static constexpr int kLabelTag = 1234567;
    static constexpr double kRowHeight = 200;
    static constexpr double kFontSize = 16;

    static void registerClass();
    void initWithParams(const base::Value& params) override { (void)params; }

    void loadView() override;
    void viewDidLoad() override;
    void requestNewsFeed();

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    const base::Value& data() const { return data_; }
    const std::shared_ptr<ui::TableView>& mtableView() const { return mtableView_; }
    // The text of one feed row.
    static std::string rowText(const base::Value& feed);

private:
    std::shared_ptr<ui::TableView> mtableView_;
    base::Value data_;
    std::shared_ptr<KCBaseRequest> request_;
};
