/*
 * Fetches the places near a point and shows them in a table with a tick on the current one. The
 * point comes from the location cache at construction or from initWithLongitude, and must be set
 * before viewDidLoad, which starts the one request. The reply fills places_, from which the table
 * callbacks read; the overlay shows loading, empty or error in the meantime. A tapped row and the
 * back button both report to the weakly held delegate, the latter with an empty value.
 */
#include "KNClasses/Home/KNPoiListViewController.h"

#include "KNClasses/Location/KCLBSCacheManager.h"
#include "KNClasses/Shell/KSAppDelegate.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Shell/Screens/KNOverlayView.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"

namespace {

// Location switched off, as the location cache reports it.
constexpr int32_t kPoiListLocationOff = 40010;

} // namespace

void KNPoiListViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNPoiListViewController>(std::string(kClassName)));
}

KNPoiListViewController::KNPoiListViewController() {
    setTitle(std::string(kTitle));
    // With no cached location both coordinates stay unset, and load() then shows the error instead
    // of asking the server, unless initWithLongitude supplies a point first.
    if (const auto& saved = KCLBSCacheManager::sharedInstance()->locCache()) {
        longitude_ = saved->longitude();
        latitude_ = saved->latitude();
    }
}

KNPoiListViewController::~KNPoiListViewController() {
    // The request may still be running when the screen goes away; cancelling it ends work whose
    // result no one would show.
    if (request_) {
        request_->cancelRequest();
    }
}

void KNPoiListViewController::initWithLongitude(int64_t longitude, int64_t latitude) {
    longitude_ = longitude;
    latitude_ = latitude;
}

void KNPoiListViewController::loadView() {
    KNNavigationViewController::loadView();
    const gfx::Size screen = gfx::Screen::size();
    view()->setFrame({0, 0, screen.width, screen.height - 20});
    const auto& bar = navBar();
    bar->setBackButtonEnable(true);
    bar->clearBackBtn();
    const auto skin = KCResManager::getInstance();
    bar->backButton()->setImage(skin->imageForKey("navigationbar_btn_back"));
    bar->backButton()->setImage(skin->imageForKey("navigationbar_btn_back_hl"), ui::ControlStateHighlighted);
    // Bound weakly because the button belongs to this controller's own bar; a strong capture would
    // form a cycle and keep the screen alive.
    bar->backButton()->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNPoiListViewController& screen, ui::Control&) { screen.close(); }));

    // The table starts below the 44-point bar and ends at the view's bottom edge: on a 480-point
    // screen the view is 460 high and the table 416, and 44 + 416 = 460.
    tableView_ = ui::TableView::create({0, 44, screen.width, screen.height - 20 - 44});
    tableView_->setBackgroundColor(gfx::Color::whiteColor());
    // shared_from_this() needs a shared owner, so this wiring has to wait until loadView and
    // cannot move into the constructor.
    const auto self = std::static_pointer_cast<KNPoiListViewController>(shared_from_this());
    tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);
}

void KNPoiListViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    load();
}

void KNPoiListViewController::load() {
    // Tests whether the coordinates are set, not their value: a longitude or latitude of 0 is a
    // valid point and is still sent.
    if (!longitude_ || !latitude_) {
        if (const auto& overlay = overlayView()) {
            overlay->setErrorText(KCError::errorWithCode(kPoiListLocationOff, std::nullopt).titleForError());
        }
        setOverlayStatus(KNOverlayView::kStatusError);
        return;
    }
    setOverlayStatus(KNOverlayView::kStatusLoading);
    request_ = KCBaseRequest::create();
    // Errors are shown in the overlay by the handler below, so the request's own error display is
    // turned off to avoid reporting them twice.
    request_->setAutoShowError(false);
    request_->setOnCompletion(base::bindWeak(this, [](KNPoiListViewController& screen, const base::Value& reply) {
        const base::Value& list = reply.find("poi_list");
        // A reply without a "poi_list" array counts as an empty list, not as an error. places_ is
        // replaced before reloadData because the row count and the cells are read from it.
        screen.places_ = list.isArray() ? list.asArray() : base::Array();
        screen.setOverlayStatus(screen.places_.empty() ? KNOverlayView::kStatusEmpty : KNOverlayView::kStatusNone);
        screen.tableView_->reloadData();
    }));
    request_->setOnError(base::bindWeak(this, [](KNPoiListViewController& screen, const KCError& error) {
        if (const auto& overlay = screen.overlayView()) {
            overlay->setErrorText(error.titleForError());
        }
        screen.setOverlayStatus(KNOverlayView::kStatusError);
    }));
    request_->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())},
                                         {"lat_gps", base::Value(*latitude_)},
                                         {"lon_gps", base::Value(*longitude_)}},
                        kMethod);
}

void KNPoiListViewController::close() {
    // The delegate is locked before the dismissal, and only this local is used afterwards, so the
    // report does not depend on the controller outliving its removal from the modal stack.
    const auto delegate = delegate_.lock();
    if (const auto app = KSAppDelegate::shared()) {
        app->dismissModelViewController(1);
    }
    if (delegate) {
        delegate->didSlectedPoiItem(base::Value());
    }
}

int KNPoiListViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(places_.size());
}

ui::TableViewCellPtr KNPoiListViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                    const ui::IndexPath& indexPath) {
    static const std::string kPoiListCellId = "KNPoiListCell";
    auto cell = tableView.dequeueReusableCellWithIdentifier(kPoiListCellId);
    if (!cell) {
        cell = ui::TableViewCell::create(ui::TableViewCellStyle::Subtitle, kPoiListCellId);
    }
    const base::Value& place = places_.at(static_cast<size_t>(indexPath.row));
    const auto skin = KCResManager::getInstance();
    // Cells are reused, so texts, fonts and accessory are all set again for each row. The fonts
    // follow setLabel so that these sizes win over the skin's.
    skin->setLabel(cell->textLabel().get(), "4ListMainLabel");
    cell->textLabel()->setFont(gfx::Font::systemFont(16));
    cell->textLabel()->setText(std::string(place.find("poi_name").asString().value_or("")));
    skin->setLabel(cell->detailTextLabel().get(), "5ListViceLabel");
    cell->detailTextLabel()->setFont(gfx::Font::systemFont(12));
    cell->detailTextLabel()->setText(std::string(place.find("address").asString().value_or("")));
    // An empty pid_ ticks nothing. A place whose "pid" is missing or not text gives an empty
    // optional, which differs from the filled one on the right and so stays unticked.
    const bool current = !pid_.empty() && place.find("pid").asString() == std::optional<std::string_view>(pid_);
    cell->setAccessoryType(current ? ui::TableViewCellAccessoryType::Checkmark : ui::TableViewCellAccessoryType::None);
    return cell;
}

std::optional<double> KNPoiListViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

// Hands the chosen dictionary over but leaves the list open, unlike close(); taking it down is up
// to the delegate. A row beyond places_ is ignored.
void KNPoiListViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (static_cast<size_t>(indexPath.row) >= places_.size()) {
        return;
    }
    if (const auto delegate = delegate_.lock()) {
        delegate->didSlectedPoiItem(places_[static_cast<size_t>(indexPath.row)]);
    }
}
