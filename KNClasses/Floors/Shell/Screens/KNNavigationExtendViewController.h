#pragma once
// The pull-down menu of a navigation screen: a table of KNNavigationExtendCell rows over the skin's menu
// colour, with a pull handle hanging below its bottom edge. A tap on the handle, or a drag that starts below
// the handle's top edge, goes to the delegate (the navigation screen moves the menu and opens or closes it);
// choosing a row tells the delegate before and after, clears the item's "new" mark and records the item's
// action-log code.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationExtendCell.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationExtendItem.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cstdint>
#include <memory>
#include <string_view>

class KNNavigationExtendViewController;

class KNNavigationExtendDataSource {
public:
    virtual ~KNNavigationExtendDataSource() = default;
    // nullptr when there is no such item.
    virtual KNNavigationExtendItemPtr navigationExtendViewController(KNNavigationExtendViewController& menu,
                                                                     uint32_t itemForIndex) = 0;
    virtual int32_t numberOfExtendItems(KNNavigationExtendViewController& menu) = 0;
    virtual uint32_t currentSelectIndexOfExtendViewController(KNNavigationExtendViewController& menu) = 0;
};

class KNNavigationExtendDelegate {
public:
    virtual ~KNNavigationExtendDelegate() = default;
    virtual void navigationExtendViewControllerWillSelectIndex(KNNavigationExtendViewController& menu,
                                                               uint32_t index) = 0;
    virtual void navigationExtendViewControllerDidSelectIndex(KNNavigationExtendViewController& menu,
                                                              uint32_t index) = 0;
    virtual void navigationExtendViewControllerDidTapPullBlock(KNNavigationExtendViewController& menu) = 0;
    // Vertical translation since the previous call, and vertical velocity, in the menu's view.
    virtual void navigationExtendViewControllerBeginMove(KNNavigationExtendViewController& menu, double translation,
                                                         double velocity) = 0;
    virtual void navigationExtendViewControllerMoving(KNNavigationExtendViewController& menu, double translation,
                                                      double velocity) = 0;
    virtual void navigationExtendViewControllerStopMove(KNNavigationExtendViewController& menu, double translation,
                                                        double velocity) = 0;
};

class KNNavigationExtendListener;

// The handle's gestures and the rows reach the menu through a listener it keeps.
class KNNavigationExtendViewController : public KNBaseViewController,
                                         public ui::TableViewDataSource,
                                         public ui::TableViewDelegate {
public:
    static constexpr std::string_view kCellIdentifier = "extendCell";
    static constexpr std::string_view kBackgroundColor = "76ExternControllerBG";
    static constexpr std::string_view kPullPicture = "navigation_extend_pull";

    KNNavigationExtendViewController() = default;

    void loadView() override;
    void kelvorViewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override {
        return orientation == ui::InterfaceOrientation::Portrait;
    }

    std::shared_ptr<KNNavigationExtendDataSource> extendDataSource() const { return extendDataSource_.lock(); }
    void setExtendDataSource(std::weak_ptr<KNNavigationExtendDataSource> dataSource) {
        extendDataSource_ = std::move(dataSource);
    }
    std::shared_ptr<KNNavigationExtendDelegate> extendDelegate() const { return extendDelegate_.lock(); }
    void setExtendDelegate(std::weak_ptr<KNNavigationExtendDelegate> delegate) {
        extendDelegate_ = std::move(delegate);
    }

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::ImageView>& pullBlock() const { return pullBlock_; }

    // --- Table
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<ui::IndexPath> willSelectRowAtIndexPath(ui::TableView& tableView,
                                                          const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // --- The handle
    void pullBlock(ui::PanGestureRecognizer& recognizer);
    void tapPullBlock(ui::TapGestureRecognizer& recognizer);
    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch);

    void timeButtonClicked();
    void changeSkinAction(KCResManager& manager) override;

private:
    std::weak_ptr<KNNavigationExtendDataSource> extendDataSource_;
    std::weak_ptr<KNNavigationExtendDelegate> extendDelegate_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::ImageView> pullBlock_;
    std::shared_ptr<ui::PanGestureRecognizer> pan_;
    std::shared_ptr<ui::TapGestureRecognizer> tap_;
    std::shared_ptr<KNNavigationExtendListener> listener_;
};
