/*
 * Builds three small screens on the shared navigation screen: a web view loaded with the feedback
 * address, an about screen with the version and an update button, and a two-row table that picks
 * the feed's reading mode. Each is registered with KNControllerFactory under its class name, which
 * is how the settings table opens it. loadView fills the view members and kelvorViewDidUnload
 * empties them, so the views can be built again. The reading mode itself lives in KCMainUser, not
 * in the screen, and a notification posted on leaving announces it.
 */
#include "KNClasses/Floors/Settings/Screens/KNSettingPages.h"

#include "KNClasses/Floors/Settings/Screens/KNAPISetViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/WeakCallback.h"
#include "platform/device/Device.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/NavigationController.h"

namespace {

// Text that cannot be encoded becomes an empty piece, so the address around it keeps its form.
std::string feedbackEncoded(std::string_view text) {
    return NSStringEx::urlEncode2(text).value_or("");
}

// Holds the look both labels of the about screen share; the clear background lets the page's grey
// show through.
std::shared_ptr<ui::Label> aboutLabel(const gfx::Rect& frame, const gfx::Font& font, const gfx::Color& colour) {
    auto label = ui::Label::create(frame);
    label->setFont(font);
    label->setTextColor(colour);
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setBackgroundColor(gfx::Color::clearColor());
    return label;
}

} // namespace

// --- Feedback

void KNFeedBackViewController::registerClass() {
    // The settings table looks the page up by this name when its row is tapped and opens nothing
    // if the lookup fails, so registration has to come first.
    KNControllerFactory::registerClass(KNControllerClass::of<KNFeedBackViewController>(std::string(kClassName)));
}

// Joins the query by hand. "stage=" follows helpURL directly, so that address must already end
// where a first parameter can start. Without a ticket the address still ends in "&sid=", with
// nothing after it.
std::string KNFeedBackViewController::feedbackUrl() {
    const auto config = KCConfig::globalConfig();
    // The model, system name and version are feedbackEncoded each; the "-" and "_" between them stay literal.
    return config->helpURL() + "stage=" + config->wapInfoStage() + "&device=" + config->wapInfoDeviceId() +
           "&mode=" + feedbackEncoded(UIDeviceIdentifierAddition::prettyMachineModelName()) + "-" +
           feedbackEncoded(device::Device::systemName()) + "_" + feedbackEncoded(device::Device::systemVersion()) +
           "&ver=" + config->version() + "&sid=" + KCMainUser::sharedInstance()->ticket().value_or("");
}

void KNFeedBackViewController::loadView() {
    KNNavigationViewController::loadView();
    view()->setBackgroundColor(gfx::Color::whiteColor());
    setTitle("意见反馈");
    const gfx::Size screen = gfx::Screen::size();
    // Starts below the 44-point bar and leaves 20 points more out of the height: on a 320 by 480
    // screen the web view is 416 high and ends at 460.
    webView_ = web::WebView::create({0, 44, screen.width, screen.height - 64});
    view()->addSubview(webView_);
    net::UrlRequest request;
    request.url = feedbackUrl();
    webView_->loadRequest(std::move(request));
}

void KNFeedBackViewController::kelvorViewDidUnload() {
    webView_.reset();
    KNNavigationViewController::kelvorViewDidUnload();
}

// Outside a navigation stack there is nothing to pop, and the gesture does nothing.
void KNFeedBackViewController::handleSwipeRight() {
    if (navigationController()) {
        navigationController()->popViewControllerAnimated(true);
    }
}

// --- About

void KNAboutKelVorViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNAboutKelVorViewController>(std::string(kClassName)));
}

// For example "5.0" with build "12" gives "5.0 12"; an empty build gives "5.0" with no trailing
// blank.
std::string KNAboutKelVorViewController::editionText(const std::string& version, const std::string& build) {
    return build.empty() ? version : version + " " + build;
}

// Must run before loadView, which decides once whether the update button shows. A missing or
// non-string value leaves whatever link the constructor set.
void KNAboutKelVorViewController::initWithParams(const base::Value& params) {
    if (const auto url = params.find("updateUrl").asString()) {
        updateUrl_ = std::string(*url);
    }
}

void KNAboutKelVorViewController::loadView() {
    KNNavigationViewController::loadView();
    setTitle("关于凯沃");
    view()->setBackgroundColor(gfx::Color::white(0.9647));
    const auto skin = KCResManager::sharedInstance();

    kelvorLogoView_ = ui::ImageView::create({0, 77, 320, 109});
    kelvorLogoView_->setImage(skin->imageForKey("kelvor_logo"));
    view()->addSubview(kelvorLogoView_);

    nameLabel_ = aboutLabel({111, 171, 98, 19}, gfx::Font::boldSystemFont(12), gfx::Color::blackColor());
    nameLabel_->setText(std::string("凯沃 iPhone"));
    view()->addSubview(nameLabel_);

    const auto config = KCConfig::globalConfig();
    editionInfoLabel_ = aboutLabel({0, 194, 320, 16}, gfx::Font::boldSystemFont(11), gfx::Color::white(0.5373));
    editionInfoLabel_->setText(editionText(config->version(), config->buildVersion()));
    // A developer's way to the server switch.
    editionInfoLabel_->setUserInteractionEnabled(true);
    // The gesture passes through several states in one press. Acting on Began alone opens the
    // server switch once, while the finger is still down; without the test each later state would
    // push another screen. The weak binding keeps the label from holding its own screen alive.
    editionInfoLabel_->addGestureRecognizer(ui::LongPressGestureRecognizer::create(
        base::bindWeak(this, [](KNAboutKelVorViewController& screen, ui::LongPressGestureRecognizer& press) {
            if (press.state() == ui::GestureRecognizerState::Began) {
                screen.openServerSwitch();
            }
        })));
    view()->addSubview(editionInfoLabel_);

    updateBtn_ = ui::Button::create({99, 214, 121, 41});
    updateBtn_->setTitle(std::string("有新版本"));
    updateBtn_->titleLabel()->setFont(gfx::Font::systemFont(15));
    updateBtn_->setTitleColor(gfx::Color::whiteColor());
    updateBtn_->setTitleColor(gfx::Color::white(1, 0.6), ui::ControlStateDisabled);
    updateBtn_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_41"));
    updateBtn_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_41_hl"),
                                   ui::ControlStateHighlighted);
    updateBtn_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_41_dis"),
                                   ui::ControlStateDisabled);
    updateBtn_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNAboutKelVorViewController& screen, ui::Control&) { screen.download(); }));
    // An absent link and an empty one both hide the button. This is read only here, so a link set
    // after loadView would not bring the button up.
    updateBtn_->setHidden(!updateUrl_ || updateUrl_->empty());
    view()->addSubview(updateBtn_);

    ownerInfo_ = ui::ImageView::create({0, 367, 320, 93});
    ownerInfo_->setImage(skin->imageForKey("kelvor_power"));
    view()->addSubview(ownerInfo_);
}

void KNAboutKelVorViewController::kelvorViewDidUnload() {
    kelvorLogoView_.reset();
    nameLabel_.reset();
    editionInfoLabel_.reset();
    updateBtn_.reset();
    ownerInfo_.reset();
    KNNavigationViewController::kelvorViewDidUnload();
}

void KNAboutKelVorViewController::handleSwipeRight() {
    if (navigationController()) {
        navigationController()->popViewControllerAnimated(true);
    }
}

// Does nothing when the screen was not registered, has no way to be made, or when this page is not
// in a navigation stack.
void KNAboutKelVorViewController::openServerSwitch() {
    const KNControllerClass* screenClass = KNControllerFactory::classNamed(KNAPISetListViewController::kClassName);
    if (screenClass && screenClass->make && navigationController()) {
        navigationController()->pushViewController(screenClass->make(), true);
    }
}

// Tests the link again rather than relying on the hidden button, since the method is public and
// can be called directly.
void KNAboutKelVorViewController::download() {
    if (updateUrl_ && !updateUrl_->empty()) {
        ui::Application::sharedInstance().openURL(*updateUrl_);
    }
}

// --- Reading mode

void KNReadModelSetViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNReadModelSetViewController>(std::string(kClassName)));
}

void KNReadModelSetViewController::loadView() {
    KNNavigationViewController::loadView();
    view()->setBackgroundColor(gfx::Color::whiteColor());
    setTitle(std::string(kTitle));
    // The back button leaves through handleSwipeRight, which tells the feeds first.
    const auto& bar = navBar();
    // The bar's own back button is cleared of its earlier set-up before it gets the images and
    // action of this page. Leaving through any other action would skip the notification that
    // handleSwipeRight posts.
    bar->setBackButtonEnable(true);
    bar->clearBackBtn();
    const auto skin = KCResManager::sharedInstance();
    bar->backButton()->setImage(skin->imageForKey("navigationbar_btn_back"), ui::ControlStateNormal);
    bar->backButton()->setImage(skin->imageForKey("navigationbar_btn_back_hl"), ui::ControlStateHighlighted);
    bar->backButton()->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNReadModelSetViewController& screen, ui::Control&) { screen.handleSwipeRight(); }));
    bar->setNeedsLayout();

    const gfx::Size screen = gfx::Screen::size();
    tableView_ = ui::TableView::create({0, 44, screen.width, screen.height - 64}, ui::TableViewStyle::Grouped);
    tableView_->setBackgroundColor(gfx::Color::clearColor());
    // The page must already be owned by a shared_ptr here, or shared_from_this throws; loadView
    // therefore cannot be called from the constructor. The table gets weak references because the
    // page owns the table, and strong ones would form a cycle.
    const auto self = std::static_pointer_cast<KNReadModelSetViewController>(shared_from_this());
    tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);
}

void KNReadModelSetViewController::kelvorViewDidUnload() {
    tableView_.reset();
    KNNavigationViewController::kelvorViewDidUnload();
}

// Row 0 is text mode and row 1 picture mode; cellForRowAtIndexPath and didSelectRowAtIndexPath
// rely on that order.
int KNReadModelSetViewController::numberOfRowsInSection(ui::TableView&, int section) {
    return section == 0 ? 2 : 0;
}

ui::TableViewCellPtr KNReadModelSetViewController::cellForRowAtIndexPath(ui::TableView&,
                                                                         const ui::IndexPath& indexPath) {
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, std::string("readModeCell"));
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Blue);
    auto background = ui::View::create(cell->bounds());
    background->setBackgroundColor(gfx::Color::white(0.9647));
    cell->setBackgroundView(background);
    cell->textLabel()->setText(std::string(indexPath.row == 0 ? "文字模式" : "图片模式"));
    const bool textMode = KCMainUser::sharedInstance()->isFeedTextMode();
    // Exactly one row gets the mark: with text mode on, row 0 yields true and row 1 yields false,
    // and the other way round with it off.
    const bool chosen = indexPath.row == 0 ? textMode : !textMode;
    cell->setAccessoryType(chosen ? ui::TableViewCellAccessoryType::Checkmark : ui::TableViewCellAccessoryType::None);
    return cell;
}

std::optional<double> KNReadModelSetViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return 45;
}

std::optional<double> KNReadModelSetViewController::heightForHeaderInSection(ui::TableView&, int) {
    return 10;
}

std::optional<double> KNReadModelSetViewController::heightForFooterInSection(ui::TableView&, int) {
    return 10;
}

// Stores the mode at once, then moves the checkmark on the cells already on screen instead of
// reloading, so the tapped row can fade out of its selection. Cells made later take their mark
// from the stored mode.
void KNReadModelSetViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    const auto user = KCMainUser::sharedInstance();
    user->setIsFeedTextMode(indexPath.row == 0);
    // Setting the flag changes the member object; this call is what asks it to keep the change.
    user->persist();
    const auto tapped = tableView.cellForRowAtIndexPath(indexPath);
    for (const auto& cell : tableView.visibleCells()) {
        cell->setAccessoryType(cell == tapped ? ui::TableViewCellAccessoryType::Checkmark
                                              : ui::TableViewCellAccessoryType::None);
    }
    tableView.deselectRowAtIndexPath(indexPath, true);
}

void KNReadModelSetViewController::handleSwipeRight() {
    // Posted before the page goes and whether or not the mode changed, so listeners must cope with
    // reading the same mode again. The mode was stored on the tap, so they already find the new
    // value.
    base::NotificationCenter::defaultCenter().post(kStyleChanged);
    if (navigationController()) {
        navigationController()->popViewControllerAnimated(true);
    }
}
