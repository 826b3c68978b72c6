#pragma once
// The base of most screens: a KNBaseViewController with its own KNNavigationBar across the top of its view,
// a pull-down menu (KNNavigationExtendViewController) that slides down from behind the bar when the title is
// tapped or the menu is dragged by its handle, and picture loading in visible table cells once a table stops.
//
// The menu's items are set by the screen (setExtendItems) or come from the server key-values under
// extendItemsCode, read again at every ServerKVUpdateNotification. With more than one item the bar shows its
// arrow and title taps open the menu. Subclasses that switch their content on a menu choice override
// navigationExtendViewControllerDidSelectIndex and call this one.
//
// The screen is the table delegate of its own lists, for the picture loading (cells that are KNLoadMyImage).
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationExtendViewController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KNNavigationMenuListener;

// The menu asks and tells the screen through a listener the screen keeps.
class KNNavigationViewController : public KNBaseViewController,
                                   public KNNavigationBarDelegate,
                                   public ui::TableViewDelegate {
public:
    using Items = std::vector<KNNavigationExtendItemPtr>;

    static constexpr double kBarSlideDuration = 0.5;
    static constexpr double kMenuSlideDuration = 0.5;
    // The news feed's menu: its first two kinds show the feed's own title.
    static constexpr int32_t kNewsFeedMenuCode = 60001;
    static constexpr std::string_view kNewsFeedTitle = "新鲜事";

    KNNavigationViewController();
    ~KNNavigationViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void kelvorViewDidUnload() override;
    // Keeps the menu and the bar above the overlay.
    void setOverlayStatus(int32_t status) override;

    // The screen's title, also shown by the bar.
    void setTitle(std::string title) override;
    // Animated: slides the bar up out of the view or back; otherwise hides or shows it in place.
    void setNavBarHidden(bool hidden, bool animated);
    // Animated: slides the menu down under the bar or back up; otherwise only fades it at once.
    void setExtendViewControllerHidden(bool hidden, bool animated);

    const Items& extendItems() const { return extendItems_; }
    void setExtendItems(Items items);
    int32_t extendItemsCode() const { return extendItemsCode_; }
    void setExtendItemsCode(int32_t code) { extendItemsCode_ = code; }
    uint32_t currentExtendItemIndex() const { return currentExtendItemIndex_; }
    void setCurrentExtendItemIndex(uint32_t index) { currentExtendItemIndex_ = index; }

    // The items of the menu definition stored under the code; nothing when there is none or it is no JSON.
    std::optional<Items> extendItemsForCode(int32_t code) const;
    KNNavigationExtendItemPtr extendItemForID(int32_t id) const;
    // -1 when no item has the id.
    int32_t extendItemIndexForID(int32_t id) const;
    // The menu again from extendItemsCode's definition, keeping the chosen item's title on the screen.
    void reloadExtendsItems();

    const std::shared_ptr<KNNavigationBar>& navBar() const { return navBar_; }
    const std::shared_ptr<KNNavigationExtendViewController>& extendViewController() const {
        return extendViewController_;
    }

    // --- The bar
    void navigationBar(KNNavigationBar& bar, bool didClickExpand) override;

    // --- The menu
    virtual KNNavigationExtendItemPtr navigationExtendViewController(KNNavigationExtendViewController& menu,
                                                                     uint32_t itemForIndex);
    virtual int32_t numberOfExtendItems(KNNavigationExtendViewController& menu);
    virtual uint32_t currentSelectIndexOfExtendViewController(KNNavigationExtendViewController& menu);
    virtual void navigationExtendViewControllerWillSelectIndex(KNNavigationExtendViewController& menu, uint32_t index);
    virtual void navigationExtendViewControllerDidSelectIndex(KNNavigationExtendViewController& menu, uint32_t index);
    virtual void navigationExtendViewControllerDidTapPullBlock(KNNavigationExtendViewController& menu);
    virtual void navigationExtendViewControllerBeginMove(KNNavigationExtendViewController& menu, double translation,
                                                         double velocity);
    virtual void navigationExtendViewControllerMoving(KNNavigationExtendViewController& menu, double translation,
                                                      double velocity);
    virtual void navigationExtendViewControllerStopMove(KNNavigationExtendViewController& menu, double translation,
                                                        double velocity);

    // --- Lists at rest load their pictures
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;
    void scrollViewDidEndMove(ui::ScrollView& scrollView);

protected:
    void didAttachToOwner() override;

private:
    void moveExtendView(double translation);
    void bringMenuAndBarToFront();

    std::shared_ptr<KNNavigationBar> navBar_;
    std::shared_ptr<KNNavigationExtendViewController> extendViewController_;
    Items extendItems_;
    int32_t extendItemsCode_ = 0;
    uint32_t currentExtendItemIndex_ = 0;
    base::ObserverToken serverKVObservation_;
    std::shared_ptr<KNNavigationMenuListener> menuListener_;
};
