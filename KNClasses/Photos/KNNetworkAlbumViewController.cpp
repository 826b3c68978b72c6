/*
 * Shows the albums in a table, hands the chosen or newly created one to the delegate and then
 * leaves the screen. loadView builds the table and the loading display; viewDidLoad makes the data
 * source, whose callbacks reload the table or raise an alert. Until that source exists, the table
 * methods answer with the create row alone. How the screen leaves depends on where it stands:
 * pushed on a navigation stack, heading one, or shown without one.
 */
#include "KNClasses/Photos/KNNetworkAlbumViewController.h"

#include "KNClasses/Photos/KNNetworkAlbumCell.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "core/Skin/KCResManager.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"

void KNNetworkAlbumViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNNetworkAlbumViewController>(std::string(kClassName)));
}

void KNNetworkAlbumViewController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    auto skin = KCResManager::sharedInstance();
    // Without a bar the standard bar height is still kept free. With a bar of 44 in a view 480
    // high, the table starts at 44 and is 436 high.
    const double top = navBar() ? navBar()->barHeight() : KNNavigationBar::kBarHeight;
    const gfx::Rect bounds = view()->bounds();
    contentTableView_ = ui::TableView::create(gfx::Rect(0, top, bounds.width(), bounds.height() - top));
    contentTableView_->setBackgroundColor(skin->colorForKey("networkAlbumBgColor").value_or(gfx::Color::white(0.95)));
    contentTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // shared_from_this gives a pointer to a base class, so it is cast down to this class before it
    // can serve as the table's data source and delegate.
    auto self = std::dynamic_pointer_cast<KNNetworkAlbumViewController>(shared_from_this());
    contentTableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    contentTableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    view()->addSubview(contentTableView_);
    showLoadingView(kLoadingText);
}

void KNNetworkAlbumViewController::viewDidLoad() {
    // A view made again after an unload asks the server again.
    albumDataSource_ = KNNetworkAlbumDataSource::create();
    // The request has already been sent by create, so the delegate hears only an answer that comes
    // after this line.
    albumDataSource_->setDelegate(std::dynamic_pointer_cast<KNNetworkAlbumDataSourceDelegate>(shared_from_this()));
    KNNavigationViewController::viewDidLoad();
}

const std::vector<KNAlbumItem>& KNNetworkAlbumViewController::albums() const {
    // The method returns a reference, so the empty list has to outlive the call; a local one would
    // dangle.
    static const std::vector<KNAlbumItem> kNone;
    return albumDataSource_ ? albumDataSource_->albums() : kNone;
}

void KNNetworkAlbumViewController::showLoadingView(std::string_view text) {
    // loadingView_ is not reset on hiding, so a set pointer does not mean that the display is
    // visible.
    loadingView_ = ui::HUD::showHUDAddedTo(view(), true);
    loadingView_->setLabelText(std::string(text));
    loadingView_->setMargin(10);
    loadingView_->setRemoveFromSuperViewOnHide(true);
}

void KNNetworkAlbumViewController::hideLoadingView() {
    // An answer can arrive while no view is loaded, and then there is no display to take down.
    if (isViewLoaded()) {
        ui::HUD::hideHUDForView(*view(), true);
    }
}

void KNNetworkAlbumViewController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
    const auto navigation = navigationController();
    // With another screen beneath it on the stack, the list keeps the bar's usual back button.
    if ((navigation && navigation->viewControllers().size() > 1) || !navBar()) {
        return;
    }
    // Alone on a modal stack: the bar's button would open the main menu.
    navBar()->setIsCatalog(false);
    const auto skin = KCResManager::sharedInstance();
    navBar()->backButton()->setImage(skin->imageForKey("navigationbar_btn_back"), ui::ControlStateNormal);
    navBar()->backButton()->setImage(skin->imageForKey("navigationbar_btn_back_hl"), ui::ControlStateHighlighted);
    std::weak_ptr<KNNetworkAlbumViewController> weak =
        std::dynamic_pointer_cast<KNNetworkAlbumViewController>(shared_from_this());
    const auto& back = navBar()->backButton();
    // This method runs at every appearance. Without clearing the former targets, handlers would
    // pile up and one tap would call close several times.
    back->removeTarget(nullptr, ui::ControlEventAllEvents);
    // The button belongs to this screen's bar, so a strong capture would keep the screen alive
    // through its own button.
    back->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (const auto screen = weak.lock()) {
            screen->close();
        }
    });
}

// Serves both the back button and the choice of an album. A pushed list is popped; one that stands
// alone or heads its stack has nothing to pop to, so the whole modal goes.
void KNNetworkAlbumViewController::close() {
    const auto navigation = navigationController();
    if (navigation && navigation->viewControllers().size() > 1) {
        navigation->popViewControllerAnimated(true);
        return;
    }
    dismissStack();
}

void KNNetworkAlbumViewController::dismissStack() {
    const auto navigation = navigationController();
    // What was presented is the navigation controller if there is one, otherwise the list itself.
    // The comparison below and the search for a presenter both need that outer controller.
    const auto shown = navigation ? std::static_pointer_cast<ui::ViewController>(navigation) : sharedFromThis();
    const auto delegate = KSAppDelegate::sharedInstance();
    // The application delegate dismisses only what it currently shows. Otherwise the presenting
    // controller does it, and with neither nothing happens.
    if (delegate && delegate->currentModelViewContrller() == shown) {
        delegate->dismissModelViewController(KSModalViewStack::kSlideFromRight);
    } else if (const auto presenting = shown->presentingViewController()) {
        presenting->dismissModalViewControllerAnimated(true);
    }
}

void KNNetworkAlbumViewController::dataLoadFinish() {
    // The rows are filled before the loading display goes, so the old table is not uncovered
    // first.
    contentTableView_->reloadData();
    hideLoadingView();
}

// The table is not reloaded, because a failed request leaves the source's list as it was.
void KNNetworkAlbumViewController::dataLoadError(const KCError&) {
    // The source's own words, whatever the request said.
    alertView_ = KVAlertView::alertViewWith(KNNetworkAlbumDataSource::loadFailedError().titleForError(), std::nullopt,
                                            std::weak_ptr<KVAlertViewDelegate>(), false);
    alertView_->show();
    hideLoadingView();
}

int KNNetworkAlbumViewController::numberOfRowsInSection(ui::TableView&, int) {
    // The single row before the source exists is the create row.
    return albumDataSource_ ? albumDataSource_->numberOfRowsInSection() : 1;
}

std::optional<double> KNNetworkAlbumViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                            const ui::IndexPath& indexPath) {
    return albumDataSource_ ? albumDataSource_->heightForRowAtIndexPath(indexPath.row)
                            : KNNetworkAlbumDataSource::kCreateRowHeight;
}

ui::TableViewCellPtr KNNetworkAlbumViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                         const ui::IndexPath& indexPath) {
    auto skin = KCResManager::sharedInstance();
    if (indexPath.row == 0) {
        // The create row is built anew whenever the table asks for it; only album rows go through
        // the reuse queue.
        auto create = ui::TableViewCell::create(ui::TableViewCellStyle::Default, std::string());
        create->setBackgroundColor(gfx::Color::clearColor());
        auto ground = ui::View::create();
        ground->setBackgroundColor(skin->colorForKey("networkAlbumPickTopBgColor").value_or(gfx::Color::white(0.9)));
        create->setBackgroundView(ground);
        auto selected = ui::View::create();
        selected->setBackgroundColor(
            skin->colorForKey("networkAlbumPickTopSelBgColor").value_or(gfx::Color::white(0.8)));
        create->setSelectedBackgroundView(selected);
        auto label = ui::Label::create(gfx::Rect(80, 17, 200, KNNetworkAlbumDataSource::kCreateRowHeight));
        label->setText(std::string(kCreateText));
        label->setTextColor(skin->colorForKey("networkAlbumCellTextColor").value_or(gfx::Color::white(0.3)));
        label->setFont(gfx::Font::systemFont(14));
        label->setBackgroundColor(gfx::Color::clearColor());
        // The label is measured and shrunk to its text so that the plus image can follow it. A
        // text 150 wide ends at 80 + 150 = 230, which puts the image at 237.5.
        const gfx::Size fits =
            label->sizeThatFits(gfx::Size(tableView.bounds().width(), KNNetworkAlbumDataSource::kCreateRowHeight));
        label->setFrame(gfx::Rect(80, 17, std::min(fits.width, tableView.bounds().width()),
                                  std::min(fits.height, KNNetworkAlbumDataSource::kCreateRowHeight)));
        create->contentView()->addSubview(label);
        auto plus = ui::ImageView::create(skin->imageForKey("networkalbum_plus_flag"));
        plus->setFrame(gfx::Rect(label->frame().maxX() + 7.5, 22, plus->frame().width(), plus->frame().height()));
        create->contentView()->addSubview(plus);
        return create;
    }
    auto cell = std::dynamic_pointer_cast<KNNetworkAlbumCell>(
        tableView.dequeueReusableCellWithIdentifier(std::string(KNNetworkAlbumCell::kReuseIdentifier)));
    // The cast gives null both when the queue has no cell to offer and when the cell is of another
    // class.
    if (!cell) {
        cell = KNNetworkAlbumCell::create();
    }
    cell->setBackgroundColor(skin->colorForKey("networkAlbumCellBgColor").value_or(gfx::Color::whiteColor()));
    // A row past the end of the list has no album, and its cell is returned without being filled.
    if (const KNAlbumItem* album =
            albumDataSource_ ? albumDataSource_->itemForRowAtIndexPath(indexPath.row) : nullptr) {
        cell->setAlbumCellWithItem(*album);
    }
    return cell;
}

void KNNetworkAlbumViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row == 0) {
        openCreateAlbum();
        return;
    }
    // The album still belongs to the source's list, so a delegate that needs it later must take a
    // copy.
    const KNAlbumItem* album = albumDataSource_ ? albumDataSource_->itemForRowAtIndexPath(indexPath.row) : nullptr;
    if (!album) {
        return;
    }
    if (const auto delegate = delegate_.lock()) {
        delegate->didFinishSelectedAlbum(*album);
    }
    // The screen closes even if the delegate no longer exists.
    close();
}

// --- Creating an album

class KNNetworkAlbumViewController::FormListener final : public KNCreateAlbumFinishDelegate {
public:
    // The list owns this listener, so a strong pointer back would keep both alive for good.
    explicit FormListener(std::weak_ptr<KNNetworkAlbumViewController> list) : list_(std::move(list)) {}
    void finishCreateAlbum(const base::Dictionary& album) override {
        if (const auto list = list_.lock()) {
            list->finishCreateAlbum(album);
        }
    }

private:
    std::weak_ptr<KNNetworkAlbumViewController> list_;
};

void KNNetworkAlbumViewController::openCreateAlbum() {
    auto form = KNBaseViewController::make<KNCreateAlbumViewController>();
    // Made on first use and kept by the list, so one listener serves every form opened from here.
    if (!formListener_) {
        formListener_ =
            std::make_shared<FormListener>(std::dynamic_pointer_cast<KNNetworkAlbumViewController>(shared_from_this()));
    }
    form->setDelegate(formListener_);
    if (const auto navigation = navigationController()) {
        navigation->pushViewController(form, true);
    } else if (const auto delegate = KSAppDelegate::sharedInstance()) {
        delegate->presentModelViewController(form, KSModalViewStack::kSlideFromRight);
    }
}

// The delegate is told first, then the way out follows from the stack. With the stack [publisher,
// list, form] the first controller is not the list, so everything above the publisher is popped.
// With [list, form] the whole navigation controller is dismissed. With no navigation controller,
// form and list are two modals and are dismissed one after the other.
void KNNetworkAlbumViewController::finishCreateAlbum(const base::Dictionary& album) {
    if (const auto delegate = delegate_.lock()) {
        // The dictionary is wrapped in a Value so that the same parser reads it as reads the
        // server's list. The type filter of the data source is not applied here.
        delegate->didFinishSelectedAlbum(KNAlbumItem::initWithDictionary(base::Value(album)));
    }
    const auto navigation = navigationController();
    if (navigation && navigation->viewControllers().front() != sharedFromThis()) {
        // Back past the form and the list to the screen that wanted an album.
        navigation->popToRootViewControllerAnimated(true);
        return;
    }
    if (!navigation) {
        // The form was shown over the list on the application's stack: it goes first.
        if (const auto app = KSAppDelegate::sharedInstance()) {
            app->dismissModelViewController(KSModalViewStack::kSlideFromRight);
        }
    }
    // The list heads its own stack: it leaves with the form on it.
    dismissStack();
}
