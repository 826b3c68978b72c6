/*
 * Builds a screen around one visitor request: loading the view sets up the outer scroll view and
 * the bar, then starts the request, and the finished load fills an inner scroll view with a title
 * and a grid. The grid gets its cells and reports taps through gridListener_, which passes both
 * back to this controller. The view has to be loaded before a result is handled, because the
 * result handler takes its frames from backScrollView_ and raises accessoryBar_. Unloading drops
 * the views and the source, and a later viewDidLoad makes them again.
 */
#include "KNClasses/Home/UserHome/KNNUserHomeVistorMoreViewController.h"

#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Home/UserHome/KNNUserHomeTitle.h"
#include "KNClasses/Home/UserHome/KNNVisitorGridCell.h"

#include "platform/gfx/Screen.h"

int32_t KNNUserHomeVistorMoreViewController::visitorGridHeight(int32_t count) {
    // Nine visitors give 9 / 4 = 2 full rows and one started row, so 3 * 106 + 10 = 328; eight
    // give 222 and none gives 10. The 106 has to hold the cell height and row margin set in
    // modelDidFinishLoad, 96 + 9, so change them together.
    return (count / 4 + (count % 4 > 0 ? 1 : 0)) * 106 + 10;
}

std::string KNNUserHomeVistorMoreViewController::visitDay(const KNNVisitorItem& visitor) {
    return visitor.time ? visitor.time->format("yyyy-MM-dd") : std::string();
}

void KNNUserHomeVistorMoreViewController::viewDidLoad() {
    KNBaseViewController::viewDidLoad();
    const gfx::Rect screen = gfx::Screen::bounds();
    // An outer view that is still there is kept. Only after an unload, which clears the pointer,
    // is it made again.
    if (!backScrollView_) {
        backScrollView_ = std::make_shared<ui::ScrollView>(gfx::Rect(0, 44, screen.width(), screen.height() - 20));
        backScrollView_->setTag(kBackScrollTag);
        backScrollView_->setDelegate(std::dynamic_pointer_cast<ui::ScrollViewDelegate>(shared_from_this()));
        backScrollView_->setShowsHorizontalScrollIndicator(false);
        backScrollView_->setShowsVerticalScrollIndicator(false);
        backScrollView_->setBackgroundColor(gfx::Color::whiteColor());
        view()->addSubview(backScrollView_);
    }
    accessoryBar_ =
        KNPublisherAccessoryBar::create(gfx::Rect(0, 0, screen.width(), KNPublisherAccessoryBar::kBarHeight));
    accessoryBar_->setTitle("最近来访");
    accessoryBar_->setPublisherBarDelegate(
        std::dynamic_pointer_cast<KNPublisherAccessoryBarDelegate>(shared_from_this()));
    accessoryBar_->setRightButtonEnable(false);
    view()->addSubview(accessoryBar_);
    vistorMoreModel_ = KNNVisitorDataSource::create();
    // Registered before load, so that a result arriving early still reaches this screen.
    vistorMoreModel_->addDelegate(std::dynamic_pointer_cast<KNModelDelegate>(shared_from_this()));
    vistorMoreModel_->load();
}

void KNNUserHomeVistorMoreViewController::modelDidFinishLoad(KNModel& model) {
    const double width = view()->bounds().width();
    if (!contentScrollView_) {
        contentScrollView_ = std::make_shared<ui::ScrollView>(gfx::Rect(0, 44, width, gfx::Screen::size().height - 84));
        contentScrollView_->setTag(kContentScrollTag);
        contentScrollView_->setDelegate(std::dynamic_pointer_cast<ui::ScrollViewDelegate>(shared_from_this()));
        contentScrollView_->setAlwaysBounceHorizontal(false);
    }
    // A repeated load replaces the title bar and grid rather than stacking new ones on them.
    for (const auto& subview : std::vector<ui::ViewPtr>(contentScrollView_->subviews())) {
        // The loop walks a copy of the list, because each removal changes the scroll view's own.
        subview->removeFromSuperview();
    }
    const gfx::Rect back = backScrollView_->frame();
    // The title shows the source's total, while the grid below is sized from the entries actually
    // received. The two numbers need not agree.
    const auto title = KNNUserHomeTitle::create(gfx::Rect(back.x(), 0, back.width(), KNNUserHomeTitle::kHeight),
                                                "最近来访(" + std::to_string(vistorMoreModel_->total()) + ")");
    contentScrollView_->addSubview(title);
    if (&model == vistorMoreModel_.get()) {
        const auto count = static_cast<int32_t>(vistorMoreModel_->resultAry().size());
        gridView_ =
            KNGridView::create(gfx::Rect(back.x(), KNNUserHomeTitle::kHeight, back.width(), visitorGridHeight(count)));
        // Columns, margins, cell size and both delegates are set before load hands the grid its
        // entries. Four cells of 68 with three gaps of 10 span 302 points.
        gridView_->setColCount(4);
        gridView_->setColMargin(10);
        gridView_->setRowMargin(9);
        gridView_->setCellWidth(68);
        gridView_->setCellHeight(96);
        // One listener serves every grid this controller makes, and it is kept when the view
        // unloads.
        if (!gridListener_) {
            gridListener_ = std::make_shared<KNNGridListener<KNNUserHomeVistorMoreViewController>>(
                std::dynamic_pointer_cast<KNNUserHomeVistorMoreViewController>(shared_from_this()));
        }
        gridView_->setDataSourceDelegate(gridListener_);
        gridView_->setDelegate(gridListener_);
        gridView_->load(
            std::vector<std::any>(vistorMoreModel_->resultAry().begin(), vistorMoreModel_->resultAry().end()));
        contentScrollView_->addSubview(gridView_);
        // The scrollable height is title plus grid: for nine visitors, kHeight + 328.
        contentScrollView_->setContentSize(
            gfx::Size(gridView_->frame().width(), KNNUserHomeTitle::kHeight + gridView_->frame().height()));
        // Both views return to the top, since an offset left from a longer list could lie past the
        // end of the new one.
        contentScrollView_->setContentOffset(gfx::Point());
        backScrollView_->setContentOffset(gfx::Point());
        contentScrollView_->setScrollEnabled(true);
    }
    // Adding the content puts it above the bar, so the bar is brought forward again to stay
    // visible and tappable.
    view()->addSubview(contentScrollView_);
    view()->bringSubviewToFront(accessoryBar_);
}

ui::ViewPtr KNNUserHomeVistorMoreViewController::instanceGridCellWithFrame(const gfx::Rect& frame,
                                                                           const std::any& data) {
    // This form of any_cast gives null for another type instead of throwing. The entry must hold
    // exactly a KNNVisitorItemPtr; anything else, or a null pointer inside, yields no cell.
    const auto* visitor = std::any_cast<KNNVisitorItemPtr>(&data);
    if (!visitor || !*visitor) {
        return nullptr;
    }
    auto cell = KNNVisitorGridCell::create(frame, (*visitor)->headUrl);
    cell->name()->setText((*visitor)->name);
    cell->time()->setText(visitDay(**visitor));
    return cell;
}

void KNNUserHomeVistorMoreViewController::gridViewItemSelected(int32_t, const std::any& data) {
    // The same check as for the cell, so a tap on an entry without a visitor opens nothing.
    const auto* visitor = std::any_cast<KNNVisitorItemPtr>(&data);
    if (!visitor || !*visitor) {
        return;
    }
    HomeRoutes::kUserHome.pushOver(*this, {(*visitor)->userId, (*visitor)->name, (*visitor)->headUrl});
}

void KNNUserHomeVistorMoreViewController::publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar&) {
    if (const auto app = KSAppDelegate::sharedInstance()) {
        app->dismissModelViewController(1);
    }
}

void KNNUserHomeVistorMoreViewController::kelvorViewDidUnload() {
    // These are cleared before the base class unloads. The null backScrollView_ and
    // contentScrollView_ are what make the next load build new views.
    accessoryBar_ = nullptr;
    vistorMoreModel_ = nullptr;
    backScrollView_ = nullptr;
    contentScrollView_ = nullptr;
    gridView_ = nullptr;
    KNBaseViewController::kelvorViewDidUnload();
}
