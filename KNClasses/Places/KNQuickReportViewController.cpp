/*
 * Lets the user check in by tapping a nearby place or typing a name, and hands the result to a
 * weakly held delegate as a dictionary. createModel copies the cached places into the model, and
 * the table methods read their rows from there. The table's footer holds the text field and
 * confirm button; it is built on first request, kept until the view unloads, and its field is
 * found again by tag. Keyboard notices slide the whole table so that the footer stays in view. A
 * tapped row, a confirmed name and the back button all finish in close(), with the delegate told
 * beforehand where there is a choice.
 */
#include "KNClasses/Places/KNQuickReportViewController.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/Location/KNPlacesBackButton.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Places/KNQuickReportTableViewCell.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/device/Device.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"

#include <cmath>

namespace {

// The modal stack slides the chooser down when it closes.
constexpr int kChooserSlide = 1;
const std::string kQuickReportCellId = "quickReportCell";

} // namespace

void KNQuickReportViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNQuickReportViewController>(std::string(kClassName)));
}

KNQuickReportViewController::~KNQuickReportViewController() {
    forgetCacheManager();
}

// The manager is shared, so its delegate is cleared only if it is this screen; another object that
// has registered since then keeps its place. The keep-open setting is turned off in either case.
void KNQuickReportViewController::forgetCacheManager() {
    const auto manager = KCLBSCacheManager::sharedInstance();
    if (manager->delegate().get() == dynamic_cast<KCLBSCacheManagerDelegate*>(this)) {
        manager->setDelegate({});
    }
    manager->setKeepLocOpening(false);
}

std::shared_ptr<KNQuickReportModel> KNQuickReportViewController::quickModel() const {
    return std::dynamic_pointer_cast<KNQuickReportModel>(model());
}

// Takes a snapshot of the location cache: the site's entry comes first if it is not empty, then
// the first page in its cached order. With a site and three places the list has four rows, the
// site at row 0. Later changes to the cache do not reach this list. Without a cached location no
// list is assigned here.
void KNQuickReportViewController::createModel() {
    auto places = KNQuickReportModel::create();
    if (const auto& cache = KCLBSCacheManager::sharedInstance()->locCache()) {
        base::Array list;
        if (!cache->gateInfo().empty()) {
            list.emplace_back(cache->gateInfo());
        }
        for (const base::Value& place : cache->poiListFirstPage()) {
            list.push_back(place);
        }
        places->poiList() = std::move(list);
    }
    setModel(places);
}

void KNQuickReportViewController::loadView() {
    KNNavigationTableViewController::loadView();
    const auto skin = KCResManager::sharedInstance();
    tableView()->setBackgroundColor(
        skin->colorForKey("38aFriendListBackgroundColor").value_or(gfx::Color::whiteColor()));
    KNPlacesBackButton::install(
        *navBar(), this,
        base::bindWeak(this, [](KNQuickReportViewController& screen, ui::Control&) { screen.backButtonAction(); }));
    setTitle(std::string(kTitle));

    auto& center = base::NotificationCenter::defaultCenter();
    // One handler serves both showing and hiding, since it works from the keyboard's end frame and
    // needs no separate case for each. The weak binding keeps the notification centre from holding
    // the screen alive.
    const auto moved = base::bindWeak(this, [](KNQuickReportViewController& screen, const base::Notification& notice) {
        screen.keyboardWillChangeFrame(notice);
    });
    keyboardShow_ = center.addObserver(ui::kKeyboardWillShowNotification, moved);
    keyboardHide_ = center.addObserver(ui::kKeyboardWillHideNotification, moved);
}

void KNQuickReportViewController::viewDidLoad() {
    KNNavigationTableViewController::viewDidLoad();
    tableView()->reloadData();
}

void KNQuickReportViewController::kelvorViewDidUnload() {
    keyboardShow_ = {};
    keyboardHide_ = {};
    // Dropping the footer makes the next footView() call build a new one, and textField() returns
    // null until then.
    footView_ = nullptr;
    KNNavigationTableViewController::kelvorViewDidUnload();
}

// Builds the footer once and returns the same view afterwards, so typed text survives when the
// table asks for its footer again.
const std::shared_ptr<ui::View>& KNQuickReportViewController::footView() {
    if (footView_) {
        return footView_;
    }
    const auto skin = KCResManager::sharedInstance();
    footView_ = ui::View::create({0, 0, gfx::Screen::size().width, kFooterHeight});
    footView_->setBackgroundColor(gfx::Color::clearColor());
    auto input = ui::ImageView::create(skin->imageForKey("publisher_input"));
    input->setFrame({0, 4, input->frame().width(), input->frame().height()});
    input->setBackgroundColor(skin->colorForKey("47bMiniPublisherTextViewBG").value_or(gfx::Color::clearColor()));
    footView_->addSubview(input);

    // Positions are fixed: the field ends at 21 + 226 = 247, and the button runs from 256 to 311.
    auto field = ui::TextField::create({21, 15, 226, 30});
    field->setPlaceholder(std::string(kPlaceholder));
    field->setTextColor(skin->colorForKey("14WhiteTextView").value_or(gfx::Color::blackColor()));
    // textField() finds the field by this tag, so no other view in the footer may use it.
    field->setTag(kTextFieldTag);
    // shared_from_this() needs the screen to be owned by a shared_ptr already, so the footer
    // cannot be built from the constructor.
    field->setDelegate(std::dynamic_pointer_cast<ui::TextFieldDelegate>(shared_from_this()));
    field->setBackgroundColor(gfx::Color::clearColor());
    field->setTextAlignment(gfx::TextAlignment::Left);
    field->setContentVerticalAlignment(ui::ContentVerticalAlignment::Top);
    footView_->addSubview(field);

    auto ok = ui::Button::create();
    ok->setFrame({256, 14, 55, 30});
    ok->setTitle("确定", ui::ControlStateNormal);
    ok->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_30"), ui::ControlStateNormal);
    ok->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_30_hl"),
                           ui::ControlStateHighlighted);
    ok->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_dis"), ui::ControlStateDisabled);
    ok->setTitleColor(gfx::Color::whiteColor(), ui::ControlStateNormal);
    ok->titleLabel()->setFont(gfx::Font::systemFont(15));
    ok->setTitleShadowColor(gfx::Color::white(0, 0.25), ui::ControlStateNormal);
    ok->titleLabel()->setShadowOffset({0, -1});
    ok->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNQuickReportViewController& screen, ui::Control&) { screen.buttonAction(); }));
    footView_->addSubview(ok);
    return footView_;
}

// Looks only in an existing footer and does not build one, so callers have to handle null.
std::shared_ptr<ui::TextField> KNQuickReportViewController::textField() {
    return footView_ ? std::dynamic_pointer_cast<ui::TextField>(footView_->viewWithTag(kTextFieldTag)) : nullptr;
}

// No model or no list counts as zero rows; the footer does not depend on the rows.
int KNQuickReportViewController::numberOfRowsInSection(ui::TableView&, int) {
    const auto places = quickModel();
    return places && places->poiList() ? static_cast<int>(places->poiList()->size()) : 0;
}

ui::TableViewCellPtr KNQuickReportViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                        const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KNQuickReportTableViewCell>(
        tableView.dequeueReusableCellWithIdentifier(kQuickReportCellId));
    if (!cell) {
        cell = KNQuickReportTableViewCell::create(kQuickReportCellId);
    }
    const auto places = quickModel();
    const auto row = static_cast<size_t>(indexPath.row);
    // A row beyond the list still gets a cell, because the table needs one back, but no data is
    // set on it.
    if (places && places->poiList() && row < places->poiList()->size()) {
        cell->setData(KNQuickReportTableItem::fromPlace((*places->poiList())[row]));
    }
    return cell;
}

std::optional<double> KNQuickReportViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

std::optional<double> KNQuickReportViewController::heightForFooterInSection(ui::TableView&, int) {
    return kFooterHeight;
}

// The width is refreshed on each request because the cached footer was first sized to the screen,
// not to this view. A view has a single parent, so this one footer can serve only one section.
ui::ViewPtr KNQuickReportViewController::viewForFooterInSection(ui::TableView&, int) {
    const auto& footer = footView();
    footer->setFrame({0, 0, view()->frame().width(), kFooterHeight});
    return footer;
}

void KNQuickReportViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    const auto places = quickModel();
    const auto row = static_cast<size_t>(indexPath.row);
    if (!places || !places->poiList() || row >= places->poiList()->size()) {
        return;
    }
    // Only the first kCountedRows rows are logged, each under its own number: row 0 logs
    // kFirstRowAction, row 1 the number after it.
    if (row < static_cast<size_t>(kCountedRows)) {
        KNActionLogManager::sharedInstance()->addAnActionWithHtf(std::to_string(kFirstRowAction + row));
    }
    // Copied out of the model, so the entry stays valid whatever the delegate does to the list. An
    // entry that is not a dictionary is sent as an empty one.
    const base::Value place = (*places->poiList())[row];
    if (const auto delegate = delegate_.lock()) {
        delegate->quickReportSendPOIInfo(place.isDictionary() ? place.asDictionary() : base::Dictionary());
    }
    close();
}

void KNQuickReportViewController::buttonAction() {
    if (const auto field = textField()) {
        const std::string typed = field->text();
        // An empty name shows the alert and returns before the log entry and the close, so the
        // user can go on typing. Only a zero-length text counts as empty; a single space passes.
        if (typed.empty()) {
            KVAlertView::alertViewWith(std::string(kEmptyNameTitle), std::string(kEmptyNameMessage), {}, false)->show();
            return;
        }
        // The coordinates are read at the moment of confirming, so they may be newer than the
        // listed places. Without a cached location, or with a coordinate missing, 0 is sent in its
        // place.
        const auto& cache = KCLBSCacheManager::sharedInstance()->locCache();
        const auto coordinate = [](const std::optional<int64_t>& value) { return base::Value(value.value_or(0)); };
        const base::Dictionary place{{"poi_name", base::Value(typed)},
                                     {"pid", base::Value("")},
                                     {"lat", cache ? coordinate(cache->latitude()) : base::Value(int64_t{0})},
                                     {"lon", cache ? coordinate(cache->longitude()) : base::Value(int64_t{0})}};
        if (const auto delegate = delegate_.lock()) {
            delegate->quickReportSendPOIInfo(place);
        }
    }
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("12079");
    close();
}

void KNQuickReportViewController::backButtonAction() {
    close();
}

void KNQuickReportViewController::close() {
    if (const auto app = KSAppDelegate::sharedInstance()) {
        app->dismissModelViewController(kChooserSlide);
    }
}

bool KNQuickReportViewController::textFieldShouldReturn(ui::TextField& field) {
    field.resignFirstResponder();
    return true;
}

// Clears the text by hand after giving up focus, then returns false so that the field does not
// carry out its own clearing as well.
bool KNQuickReportViewController::textFieldShouldClear(ui::TextField& field) {
    field.resignFirstResponder();
    field.setText("");
    return false;
}

// A touch that reaches the screen itself closes the keyboard, and is then passed on to the base
// class.
void KNQuickReportViewController::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    if (const auto field = textField()) {
        field->resignFirstResponder();
    }
    KNNavigationTableViewController::touchesBegan(touches, event);
}

// Moves the table up by the height the keyboard covers, without resizing it. On a 480-point screen
// with the keyboard's top at 264, covered is 216 and the table's y becomes 44 - 216 = -172. When
// the keyboard hides, its end frame starts at 480, covered is 0 and the table returns to 44.
// Devices other than phones keep the table where it is.
void KNQuickReportViewController::keyboardWillChangeFrame(const base::Notification& notice) {
    if (device::Device::userInterfaceIdiom() != device::UserInterfaceIdiom::Phone || !tableView()) {
        return;
    }
    const gfx::Rect keyboard = ui::Keyboard::rectForKey(notice.userInfo(), ui::kKeyboardFrameEndUserInfoKey);
    const auto covered = static_cast<int64_t>(gfx::Screen::size().height - keyboard.y());
    const gfx::Rect table = tableView()->frame();
    const gfx::Rect moved{view()->frame().x(), 44 - static_cast<double>(covered), table.width(), table.height()};
    ui::View::animate(0.3, base::bindWeak(this, [moved](KNQuickReportViewController& screen) {
                          // The table is checked again because the callback looks it up anew
                          // instead of holding the one measured above.
                          if (screen.tableView()) {
                              screen.tableView()->setFrame(moved);
                          }
                      }));
}
