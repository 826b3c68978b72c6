/*
 * Runs a screen's title bar, its pull-down menu and the loading of pictures in table cells that
 * have come to rest. Taps on the bar and drags of the menu show, hide or move the menu view, while
 * a choice in the menu changes the stored index and the title. The menu reaches the screen through
 * a listener that holds it weakly, wired up in didAttachToOwner. Item lists, whether set directly
 * or parsed from a server value, go through setExtendItems, which keeps the bar's arrow and the
 * menu's table in step with them.
 */
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"

#include "KNClasses/Floors/Shell/KCServerKVManager.h"
#include "KNClasses/Floors/Shell/Screens/KNLoadMyImage.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"

#include "platform/base/Json.h"
#include "platform/base/WeakCallback.h"

namespace {

double screenWidth() {
    return UIDeviceIdentifierAddition::screenWidth();
}
double screenHeight() {
    return UIDeviceIdentifierAddition::screenHeight();
}

} // namespace

// The pull-down menu's questions and news, handed to the screen while it lives.
class KNNavigationMenuListener final : public KNNavigationExtendDataSource, public KNNavigationExtendDelegate {
public:
    // The screen owns this listener, so the pointer back has to be weak; a strong one would keep
    // both alive for good.
    explicit KNNavigationMenuListener(std::weak_ptr<KNNavigationViewController> screen) : screen_(std::move(screen)) {}

    // Once the screen is gone the menu gets null here, and 0 items and index 0 from the two
    // questions below, so it sees an empty menu.
    KNNavigationExtendItemPtr navigationExtendViewController(KNNavigationExtendViewController& menu,
                                                             uint32_t itemForIndex) override {
        const auto screen = screen_.lock();
        return screen ? screen->navigationExtendViewController(menu, itemForIndex) : nullptr;
    }
    int32_t numberOfExtendItems(KNNavigationExtendViewController& menu) override {
        const auto screen = screen_.lock();
        return screen ? screen->numberOfExtendItems(menu) : 0;
    }
    uint32_t currentSelectIndexOfExtendViewController(KNNavigationExtendViewController& menu) override {
        const auto screen = screen_.lock();
        return screen ? screen->currentSelectIndexOfExtendViewController(menu) : 0;
    }
    void navigationExtendViewControllerWillSelectIndex(KNNavigationExtendViewController& menu,
                                                       uint32_t index) override {
        with([&](KNNavigationViewController& screen) {
            screen.navigationExtendViewControllerWillSelectIndex(menu, index);
        });
    }
    void navigationExtendViewControllerDidSelectIndex(KNNavigationExtendViewController& menu, uint32_t index) override {
        with([&](KNNavigationViewController& screen) {
            screen.navigationExtendViewControllerDidSelectIndex(menu, index);
        });
    }
    void navigationExtendViewControllerDidTapPullBlock(KNNavigationExtendViewController& menu) override {
        with([&](KNNavigationViewController& screen) { screen.navigationExtendViewControllerDidTapPullBlock(menu); });
    }
    void navigationExtendViewControllerBeginMove(KNNavigationExtendViewController& menu, double translation,
                                                 double velocity) override {
        with([&](KNNavigationViewController& screen) {
            screen.navigationExtendViewControllerBeginMove(menu, translation, velocity);
        });
    }
    void navigationExtendViewControllerMoving(KNNavigationExtendViewController& menu, double translation,
                                              double velocity) override {
        with([&](KNNavigationViewController& screen) {
            screen.navigationExtendViewControllerMoving(menu, translation, velocity);
        });
    }
    void navigationExtendViewControllerStopMove(KNNavigationExtendViewController& menu, double translation,
                                                double velocity) override {
        with([&](KNNavigationViewController& screen) {
            screen.navigationExtendViewControllerStopMove(menu, translation, velocity);
        });
    }

private:
    // The locked pointer keeps the screen alive until the work returns, even if the work releases
    // its last other owner. Without a screen the news is dropped.
    template <class F> void with(F&& work) const {
        if (const auto screen = screen_.lock()) {
            work(*screen);
        }
    }
    std::weak_ptr<KNNavigationViewController> screen_;
};

// The bar and the menu controller exist from construction on, so setTitle and setExtendItems can
// be called before the view is loaded.
KNNavigationViewController::KNNavigationViewController()
    : navBar_(KNNavigationBar::create({0, 0, screenWidth(), KNNavigationBar::kBarHeight})),
      extendViewController_(KNBaseViewController::make<KNNavigationExtendViewController>()) {}

KNNavigationViewController::~KNNavigationViewController() = default;

// The delegate and the listener need a shared pointer to the screen itself, which a constructor
// cannot obtain, so they are connected here.
void KNNavigationViewController::didAttachToOwner() {
    KNBaseViewController::didAttachToOwner();
    const auto self = std::dynamic_pointer_cast<KNNavigationViewController>(sharedFromThis());
    navBar_->setBarDelegate(std::static_pointer_cast<KNNavigationBarDelegate>(self));
    menuListener_ = std::make_shared<KNNavigationMenuListener>(self);
    extendViewController_->setExtendDataSource(menuListener_);
    extendViewController_->setExtendDelegate(menuListener_);
}

void KNNavigationViewController::loadView() {
    KNBaseViewController::loadView();
    const double height = screenHeight();
    const auto& menuView = extendViewController_->view();
    // The menu starts wholly above the screen and transparent. With a screen height of 568 its top
    // is at -548 and its height 514, so its bottom edge lies at -34.
    menuView->setFrame({0, -(height - 20), screenWidth(), height - 54});
    menuView->setAlpha(0);
    view()->addSubview(menuView);
    // Added after the menu, so that the bar covers the menu as it slides past.
    view()->addSubview(navBar_);
}

void KNNavigationViewController::viewDidLoad() {
    KNBaseViewController::viewDidLoad();
    // The base class may have added views of its own while loading, so the order is set again
    // here.
    bringMenuAndBarToFront();
    const std::weak_ptr<KNNavigationViewController> weak =
        std::dynamic_pointer_cast<KNNavigationViewController>(sharedFromThis());
    // The handler holds the screen weakly, so the subscription does not prolong its life and a
    // notification after its end does nothing.
    serverKVObservation_ = base::NotificationCenter::defaultCenter().addObserver(
        kServerKVUpdateNotification,
        base::bindWeak(
            weak, [](KNNavigationViewController& screen, const base::Notification&) { screen.reloadExtendsItems(); }));
}

void KNNavigationViewController::kelvorViewDidUnload() {
    // Gives up the token taken in viewDidLoad, which takes a new one if the view is loaded again.
    serverKVObservation_ = {};
    KNBaseViewController::kelvorViewDidUnload();
}

// The order of the two calls matters: the bar is raised last and so ends up above the menu, with
// both above everything else in the view.
void KNNavigationViewController::bringMenuAndBarToFront() {
    // A status can be set before the view exists; there is nothing to reorder then, and loadView
    // and viewDidLoad establish the order later.
    if (!isViewLoaded()) {
        return;
    }
    view()->bringSubviewToFront(extendViewController_->view());
    view()->bringSubviewToFront(navBar_);
}

void KNNavigationViewController::setOverlayStatus(int32_t status) {
    KNBaseViewController::setOverlayStatus(status);
    bringMenuAndBarToFront();
}

void KNNavigationViewController::setTitle(std::string title) {
    // The bar gets its title before the string is moved into the base class; the other way round
    // it would be handed a moved-from string.
    navBar_->setTitle(title);
    KNBaseViewController::setTitle(std::move(title));
    navBar_->setNeedsLayout();
}

// The two ways work on different properties: without animation only the hidden flag changes, with
// it only the frame, whose y goes to minus the bar's height or back to 0.
void KNNavigationViewController::setNavBarHidden(bool hidden, bool animated) {
    if (!animated) {
        navBar_->setHidden(hidden);
        return;
    }
    const gfx::Rect frame{0, hidden ? -KNNavigationBar::kBarHeight : 0, screenWidth(), KNNavigationBar::kBarHeight};
    ui::View::animate(kBarSlideDuration, [bar = navBar_, frame] { bar->setFrame(frame); });
}

void KNNavigationViewController::setExtendViewControllerHidden(bool hidden, bool animated) {
    const auto& menuView = extendViewController_->view();
    // Made opaque first in both directions, so that the slide can be seen; when hiding, the
    // completion makes the menu transparent again after it has left.
    menuView->setAlpha(1);
    if (!animated) {
        // The frame is left alone here, so the menu appears or vanishes wherever it was last put.
        menuView->setAlpha(hidden ? 0 : 1);
        return;
    }
    const double height = screenHeight();
    const gfx::Rect frame{0, hidden ? -(height - 20) : KNNavigationBar::kBarHeight, screenWidth(), height - 64};
    // The completion waits on the view's own animation: it must not keep the view.
    const std::weak_ptr<ui::View> weakMenu = menuView;
    ui::View::animate(
        kMenuSlideDuration, 0, ui::AnimationOptionCurveEaseIn, [&menuView, frame] { menuView->setFrame(frame); },
        base::bindWeak(weakMenu, [hidden](ui::View& menu, bool) { menu.setAlpha(hidden ? 0 : 1); }));
}

// The lists are compared by item pointer, not by content: a list of other objects with the same
// texts still counts as new and reloads the table.
void KNNavigationViewController::setExtendItems(Items items) {
    if (items == extendItems_) {
        return;
    }
    extendItems_ = std::move(items);
    // One item leaves nothing to choose, so the arrow needs at least two.
    navBar_->setExpandEnable(extendItems_.size() > 1);
    // The menu may not have made its table yet; the items are then simply kept until it asks for
    // them.
    if (const auto& table = extendViewController_->tableView()) {
        table->reloadData();
    }
}

// --- Server key-values

std::optional<KNNavigationViewController::Items> KNNavigationViewController::extendItemsForCode(int32_t code) const {
    // The key is the code in decimal, so 60001 is looked up as "60001".
    const std::optional<std::string> text = KCServerKVManager::shareManager()->valueForKey(std::to_string(code));
    if (!text) {
        return std::nullopt;
    }
    const auto menu = base::Json::read(*text);
    if (!menu) {
        return std::nullopt;
    }
    // An empty list is a valid result, distinct from nullopt; reloadExtendsItems ignores both.
    Items items;
    const base::Value& list = (*menu)["items"];
    items.reserve(list.size());
    for (const base::Value& entry : list.asArray()) {
        items.push_back(KNNavigationExtendItem::itemWithDictionary(entry));
    }
    return items;
}

KNNavigationExtendItemPtr KNNavigationViewController::extendItemForID(int32_t id) const {
    const int32_t index = extendItemIndexForID(id);
    return index < 0 ? nullptr : extendItems_[static_cast<size_t>(index)];
}

// Null entries are skipped, and if several items share an id the first one wins.
int32_t KNNavigationViewController::extendItemIndexForID(int32_t id) const {
    for (size_t i = 0; i < extendItems_.size(); ++i) {
        if (extendItems_[i] && extendItems_[i]->ID == id) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void KNNavigationViewController::reloadExtendsItems() {
    // Codes below 1, including the initial 0, mean that the menu does not come from the server, so
    // items set by the screen are not replaced.
    if (extendItemsCode_ < 1) {
        return;
    }
    std::optional<Items> items = extendItemsForCode(extendItemsCode_);
    // A missing, unreadable or empty definition keeps the current menu instead of clearing it.
    if (!items || items->empty()) {
        return;
    }
    setExtendItems(std::move(*items));
    // The choice is kept by position, not by id. If the new list is shorter and the index falls
    // outside it, the title stays as it was.
    if (currentExtendItemIndex_ < extendItems_.size()) {
        // With the feed's code, index 0 or 1 shows kNewsFeedTitle, while index 2 shows the title
        // of the third item.
        const bool feedTitle = extendItemsCode_ == kNewsFeedMenuCode && currentExtendItemIndex_ < 2;
        setTitle(feedTitle ? std::string(kNewsFeedTitle) : extendItems_[currentExtendItemIndex_]->title);
    }
}

// --- The bar

void KNNavigationViewController::navigationBar(KNNavigationBar&, bool didClickExpand) {
    // Expanding means showing, hence the negation: an expand click of true slides the menu in,
    // false slides it out.
    setExtendViewControllerHidden(!didClickExpand, true);
}

// --- The menu

KNNavigationExtendItemPtr KNNavigationViewController::navigationExtendViewController(KNNavigationExtendViewController&,
                                                                                     uint32_t itemForIndex) {
    return itemForIndex < extendItems_.size() ? extendItems_[itemForIndex] : nullptr;
}

int32_t KNNavigationViewController::numberOfExtendItems(KNNavigationExtendViewController&) {
    return static_cast<int32_t>(extendItems_.size());
}

uint32_t KNNavigationViewController::currentSelectIndexOfExtendViewController(KNNavigationExtendViewController&) {
    return currentExtendItemIndex_;
}

void KNNavigationViewController::navigationExtendViewControllerWillSelectIndex(KNNavigationExtendViewController&,
                                                                               uint32_t index) {
    // Stored before the selection is completed, so that currentSelectIndexOfExtendViewController
    // already answers with the new row. An index outside the list keeps the old choice.
    if (index < extendItems_.size()) {
        currentExtendItemIndex_ = index;
    }
}

void KNNavigationViewController::navigationExtendViewControllerDidSelectIndex(KNNavigationExtendViewController&,
                                                                              uint32_t index) {
    // With 3 items an index of 3 ends here: title, bar and choice all stay unchanged.
    if (index >= extendItems_.size()) {
        return;
    }
    setTitle(extendItems_[index]->title);
    navBar_->setIsExpand(false);
    // Stored again, so that the index is right even when no WillSelect call came before.
    currentExtendItemIndex_ = index;
}

void KNNavigationViewController::navigationExtendViewControllerDidTapPullBlock(KNNavigationExtendViewController&) {
    navBar_->setIsExpand(false);
}

void KNNavigationViewController::navigationExtendViewControllerBeginMove(KNNavigationExtendViewController&,
                                                                         double translation, double) {
    // Touches are off for the whole view during the drag, so each begin must be followed by a
    // StopMove, which turns them on again.
    view()->setUserInteractionEnabled(false);
    moveExtendView(translation);
}

void KNNavigationViewController::navigationExtendViewControllerMoving(KNNavigationExtendViewController&,
                                                                      double translation, double) {
    moveExtendView(translation);
}

void KNNavigationViewController::navigationExtendViewControllerStopMove(KNNavigationExtendViewController&, double,
                                                                        double velocity) {
    view()->setUserInteractionEnabled(true);
    // The direction at release decides, not the distance covered: -120 closes the menu, 120 opens
    // it, and a standstill of 0 counts as open.
    navBar_->setIsExpand(velocity >= 0);
}

// The translation is added to the current position, so it has to be the step since the last call,
// not the total since the drag began.
void KNNavigationViewController::moveExtendView(double translation) {
    const auto& menuView = extendViewController_->view();
    gfx::Rect frame = menuView->frame();
    // Up freely; down only while the menu's top is at the bar's bottom edge or above.
    if (translation >= 0 && frame.y() > KNNavigationBar::kBarHeight) {
        return;
    }
    // With the top exactly at the bar's edge a step of 5 is still taken and leaves it 5 below; the
    // next downward step is then refused, while -5 would move it back.
    frame.origin = {0, frame.y() + translation};
    menuView->setFrame(frame);
}

// --- Lists at rest

void KNNavigationViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    scrollViewDidEndMove(scrollView);
}

// The flag is not needed: if the table glides on, scrollViewDidEndMove sees that for itself and
// the call after deceleration loads the pictures.
void KNNavigationViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool) {
    scrollViewDidEndMove(scrollView);
}

void KNNavigationViewController::scrollViewDidEndMove(ui::ScrollView& scrollView) {
    auto* table = dynamic_cast<ui::TableView*>(&scrollView);
    // Other scroll views and tables still in motion are passed over, so no pictures are requested
    // for rows that are only flying by.
    if (!table || table->isDragging() || table->isDecelerating()) {
        return;
    }
    // The visible part in content coordinates: scrolled to 300 with a height of 480, it spans y
    // 300 to 780.
    const gfx::Rect visible{0, table->contentOffset().y, table->bounds().width(), table->bounds().height()};
    for (const ui::IndexPath& path : table->indexPathsForRowsInRect(visible)) {
        const ui::TableViewCellPtr cell = table->cellForRowAtIndexPath(path);
        // Gives null both for a row without a cell and for a cell that loads no pictures, so
        // either is skipped.
        if (auto* loader = dynamic_cast<KNLoadMyImage*>(cell.get())) {
            loader->loadMyImage();
        }
    }
}
