#pragma once
// The base of the publishing screens that show a list: the publisher's top bar over one plain table bound to
// a list model. The base shows an empty table; subclasses fill the hooks.
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNModel.h"
#include "KNClasses/Floors/Lists/KNModelDelegate.h"
#include "KNClasses/Floors/Lists/KNPublisherAccessoryBar.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"

#include "platform/ui/TableView.h"

#include <memory>

class KNPublishBaseViewController : public KNBaseViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public KNPublisherAccessoryBarDelegate {
public:
    static constexpr double kRowHeight = 60;

    KNPublishBaseViewController() = default;
    ~KNPublishBaseViewController() override;

    // The bar at the top and the table below it, both answered by the screen.
    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override {
        return orientation == ui::InterfaceOrientation::Portrait;
    }

    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // The screen leaves the old model's observers and joins the new one's.
    void setModel(std::shared_ptr<KNModel> model);
    const std::shared_ptr<KNModel>& model() const { return model_; }
    void load(bool more);
    // The model's news, heard through the screen's listener; subclasses take what they need.
    virtual void modelDidStartLoad(KNModel& model) { (void)model; }
    virtual void modelDidFinishLoad(KNModel& model) { (void)model; }
    virtual void modelDidFailLoadWithError(KNModel& model, const KCError& error) {
        (void)model;
        (void)error;
    }
    virtual void modelDidCancelLoad(KNModel& model) { (void)model; }

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<KNPublisherAccessoryBar>& accessoryBar() const { return accessoryBar_; }

protected:
    // Subclasses make their model here.
    virtual void createModel() {}
    void didAttachToOwner() override { createModel(); }

private:
    class ModelListener;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<KNPublisherAccessoryBar> accessoryBar_;
    std::shared_ptr<KNModel> model_;
    std::shared_ptr<ModelListener> modelListener_;
};
