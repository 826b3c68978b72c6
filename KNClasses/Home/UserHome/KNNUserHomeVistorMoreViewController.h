#pragma once
// The recent visitors of the signed-in member, full screen from the bottom: a "最近来访" bar whose back button
// slides the screen down, a title bar with the count and a four-column grid of visitors; a tap opens the
// visitor's home on the screen's own navigation. A failed load leaves the bar over the empty white area.
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNModelDelegate.h"
#include "KNClasses/Floors/Lists/KNPublisherAccessoryBar.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"
#include "KNClasses/Home/UserHome/KNNHomeListener.h"
#include "KNClasses/Home/UserHome/KNNVisitorDataSource.h"

#include "platform/ui/ScrollView.h"

#include <memory>
#include <string>

class KNNUserHomeVistorMoreViewController : public KNBaseViewController,
                                            public KNModelDelegate,
                                            public ui::ScrollViewDelegate,
                                            public KNPublisherAccessoryBarDelegate {
public:
    static constexpr int kBackScrollTag = 10001;
    static constexpr int kContentScrollTag = 10002;

    // The grid's height for n visitors: rows of four, 106 points each, and 10 more.
    static int32_t visitorGridHeight(int32_t count);
    // A visit's day, "yyyy-MM-dd"; empty without a time.
    static std::string visitDay(const KNNVisitorItem& visitor);

    void viewDidLoad() override;
    void kelvorViewDidUnload() override;

    void modelDidFinishLoad(KNModel& model) override;
    // The grid asks these through its listener.
    ui::ViewPtr instanceGridCellWithFrame(const gfx::Rect& frame, const std::any& data);
    void gridViewItemSelected(int32_t index, const std::any& data);
    void publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar& bar) override;

    const std::shared_ptr<KNNVisitorDataSource>& vistorMoreModel() const { return vistorMoreModel_; }
    const std::shared_ptr<KNPublisherAccessoryBar>& accessoryBar() const { return accessoryBar_; }
    const std::shared_ptr<ui::ScrollView>& contentScrollView() const { return contentScrollView_; }
    const std::shared_ptr<KNGridView>& gridView() const { return gridView_; }

private:
    std::shared_ptr<KNNVisitorDataSource> vistorMoreModel_;
    std::shared_ptr<KNPublisherAccessoryBar> accessoryBar_;
    std::shared_ptr<ui::ScrollView> backScrollView_;
    std::shared_ptr<ui::ScrollView> contentScrollView_;
    std::shared_ptr<KNGridView> gridView_;
    std::shared_ptr<KNNGridListener<KNNUserHomeVistorMoreViewController>> gridListener_;
};
