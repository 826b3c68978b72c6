#include "KNClasses/Photos/KNNetworkAlbumViewController.h"

#include "KNClasses/Components/Alert/KVAlertView.h"
#include "KNClasses/Shell/KSAppDelegate.h"
#include "KNClasses/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Shell/Screens/KNOverlayView.h"

#include "KCCommon/KCMainUser.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"

namespace {

constexpr std::string_view kNetworkAlbumCellId = "NetworkAlbumCell";

} // namespace

void KNNetworkAlbumViewController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    auto skin = KCResManager::getInstance();
    const double top = navBar() ? navBar()->barHeight() : KNNavigationBar::kBarHeight;
    const gfx::Rect bounds = view()->bounds();
    contentTableView_ = ui::TableView::create(gfx::Rect(0, top, bounds.width(), bounds.height() - top));
    contentTableView_->setBackgroundColor(skin->colorForKey("networkAlbumBgColor").value_or(gfx::Color::white(0.95)));
    contentTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    auto self = std::dynamic_pointer_cast<KNNetworkAlbumViewController>(shared_from_this());
    contentTableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    contentTableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    view()->addSubview(contentTableView_);
}

void KNNetworkAlbumViewController::viewDidLoad() {
    loadAlbumsFromNetwork();
    KNNavigationViewController::viewDidLoad();
}

void KNNetworkAlbumViewController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
    const auto navigation = navigationController();
    if ((navigation && navigation->viewControllers().size() > 1) || !navBar()) {
        return;
    }
    // Alone on a modal stack: the bar's button would open the main menu.
    navBar()->setIsCatalog(false);
    const auto skin = KCResManager::getInstance();
    navBar()->backButton()->setImage(skin->imageForKey("navigationbar_btn_back"), ui::ControlStateNormal);
    navBar()->backButton()->setImage(skin->imageForKey("navigationbar_btn_back_hl"), ui::ControlStateHighlighted);
    std::weak_ptr<KNNetworkAlbumViewController> weak =
        std::dynamic_pointer_cast<KNNetworkAlbumViewController>(shared_from_this());
    const auto& back = navBar()->backButton();
    back->removeTarget(nullptr, ui::ControlEventAllEvents);
    back->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (const auto screen = weak.lock()) {
            screen->close();
        }
    });
}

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
    const auto shown = navigation ? std::static_pointer_cast<ui::ViewController>(navigation) : sharedFromThis();
    const auto delegate = KSAppDelegate::shared();
    if (delegate && delegate->currentModelViewContrller() == shown) {
        delegate->dismissModelViewController(KSModalViewStack::kSlideFromRight);
    } else if (const auto presenting = shown->presentingViewController()) {
        presenting->dismissModalViewControllerAnimated(true);
    }
}

void KNNetworkAlbumViewController::loadAlbumsFromNetwork() {
    const std::string sessionKey = KCMainUser::getInstance()->sessionKey();
    if (isRequesting_ || sessionKey.empty()) {
        return;
    }
    isRequesting_ = true;
    setOverlayStatus(KNOverlayView::kStatusLoading);
    request_ = KCBaseRequest::create();
    request_->setAutoShowError(false);
    std::weak_ptr<KNNetworkAlbumViewController> weak =
        std::dynamic_pointer_cast<KNNetworkAlbumViewController>(shared_from_this());
    request_->setOnCompletion([weak](const base::Value& reply) {
        if (const auto screen = weak.lock()) {
            screen->requestDidSucceed(reply);
        }
    });
    request_->setOnError([weak](const KCError&) {
        if (const auto screen = weak.lock()) {
            screen->requestDidError();
        }
    });
    request_->sendQuery(base::Dictionary{{"session_key", base::Value(sessionKey)},
                                         {"uid", base::Value(KCMainUser::getInstance()->userId().value_or(0))},
                                         {"page_size", base::Value(kPageSize)},
                                         {"all_album", base::Value(int64_t{1})}},
                        kMethod);
}

void KNNetworkAlbumViewController::requestDidSucceed(const base::Value& reply) {
    isRequesting_ = false;
    albums_.clear();
    const base::Value& list = reply.find("album_list");
    for (const base::Value& entry : list.isArray() ? list.asArray() : base::Array()) {
        KNAlbumItem album = KNAlbumItem::initWithDictionary(entry);
        // Albums the member cannot upload into.
        if (album.albumType != 2 && album.albumType != 3) {
            albums_.push_back(std::move(album));
        }
    }
    // The create row stays usable: no empty overlay over it.
    setOverlayStatus(KNOverlayView::kStatusNone);
    contentTableView_->reloadData();
}

void KNNetworkAlbumViewController::requestDidError() {
    isRequesting_ = false;
    setOverlayStatus(KNOverlayView::kStatusNone);
    alertView_ = KVAlertView::alertViewWith(std::string(kLoadFailedText), std::nullopt,
                                            std::weak_ptr<KVAlertViewDelegate>(), false);
    alertView_->show();
}

int KNNetworkAlbumViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(albums_.size()) + 1;
}

std::optional<double> KNNetworkAlbumViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                            const ui::IndexPath& indexPath) {
    return indexPath.row == 0 ? kCreateRowHeight : kRowHeight;
}

ui::TableViewCellPtr KNNetworkAlbumViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                         const ui::IndexPath& indexPath) {
    auto skin = KCResManager::getInstance();
    if (indexPath.row == 0) {
        auto create = ui::TableViewCell::create(ui::TableViewCellStyle::Default, std::string());
        create->setBackgroundColor(gfx::Color::clearColor());
        auto ground = ui::View::create();
        ground->setBackgroundColor(skin->colorForKey("networkAlbumPickTopBgColor").value_or(gfx::Color::white(0.9)));
        create->setBackgroundView(ground);
        auto selected = ui::View::create();
        selected->setBackgroundColor(
            skin->colorForKey("networkAlbumPickTopSelBgColor").value_or(gfx::Color::white(0.8)));
        create->setSelectedBackgroundView(selected);
        auto label = ui::Label::create(gfx::Rect(80, 17, 200, kCreateRowHeight));
        label->setText(std::string(kCreateText));
        label->setTextColor(skin->colorForKey("networkAlbumCellTextColor").value_or(gfx::Color::white(0.3)));
        label->setFont(gfx::Font::systemFont(14));
        label->setBackgroundColor(gfx::Color::clearColor());
        const gfx::Size fits = label->sizeThatFits(gfx::Size(tableView.bounds().width(), kCreateRowHeight));
        label->setFrame(gfx::Rect(80, 17, std::min(fits.width, tableView.bounds().width()),
                                  std::min(fits.height, kCreateRowHeight)));
        create->contentView()->addSubview(label);
        auto plus = ui::ImageView::create(skin->imageForKey("networkalbum_plus_flag"));
        plus->setFrame(gfx::Rect(label->frame().maxX() + 7.5, 22, plus->frame().width(), plus->frame().height()));
        create->contentView()->addSubview(plus);
        return create;
    }
    auto cell = tableView.dequeueReusableCellWithIdentifier(std::string(kNetworkAlbumCellId));
    if (!cell) {
        cell = ui::TableViewCell::create(ui::TableViewCellStyle::Subtitle, std::string(kNetworkAlbumCellId));
    }
    const auto index = static_cast<size_t>(indexPath.row) - 1;
    if (index >= albums_.size()) {
        return cell;
    }
    const KNAlbumItem& album = albums_[index];
    cell->setBackgroundColor(skin->colorForKey("networkAlbumCellBgColor").value_or(gfx::Color::whiteColor()));
    cell->textLabel()->setText(album.title);
    cell->textLabel()->setFont(gfx::Font::boldSystemFont(15));
    cell->detailTextLabel()->setText(std::to_string(album.size) + "张" + (album.hasPassword ? "  已加密" : ""));
    cell->imageView()->setContentMode(ui::ContentMode::ScaleAspectFill);
    cell->imageView()->setClipsToBounds(true);
    const gfx::ImagePtr placeholder = skin->imageForKey("photo_load_default");
    if (album.img.empty()) {
        UIImageViewWebCache::cancelCurrentImageLoad(*cell->imageView());
        cell->imageView()->setImage(placeholder);
    } else {
        UIImageViewWebCache::setImageWithURL(cell->imageView(), album.img, placeholder);
    }
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

void KNNetworkAlbumViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row == 0) {
        openCreateAlbum();
        return;
    }
    const auto index = static_cast<size_t>(indexPath.row) - 1;
    if (index >= albums_.size()) {
        return;
    }
    if (const auto delegate = delegate_.lock()) {
        delegate->didFinishSelectedAlbum(albums_[index]);
    }
    close();
}

// --- Creating an album

void KNNetworkAlbumViewController::openCreateAlbum() {
    auto form = KNBaseViewController::make<KNCreateAlbumViewController>();
    form->setDelegate(std::dynamic_pointer_cast<KNCreateAlbumFinishDelegate>(shared_from_this()));
    if (const auto navigation = navigationController()) {
        navigation->pushViewController(form, true);
    } else if (const auto delegate = KSAppDelegate::shared()) {
        delegate->presentModelViewController(form, KSModalViewStack::kSlideFromRight);
    }
}

void KNNetworkAlbumViewController::finishCreateAlbum(const base::Dictionary& album) {
    if (const auto delegate = delegate_.lock()) {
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
        if (const auto app = KSAppDelegate::shared()) {
            app->dismissModelViewController(KSModalViewStack::kSlideFromRight);
        }
    }
    // The list heads its own stack: it leaves with the form on it.
    dismissStack();
}
