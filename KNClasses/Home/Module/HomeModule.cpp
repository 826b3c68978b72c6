/*
 * Connects the home screens to the layers that cannot name them. install() fills the hooks for
 * loading member records, opening rich text links and changing the head photo, and registers the
 * screen classes so that they can be opened by name. The two small classes here are adapters that
 * forward a hook's call to a route, a web page or a shared operation.
 */
#include "KNClasses/Home/Module/HomeModule.h"

#include "KNClasses/Floors/Components/Browser/KNWebViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/RichText/KLRichTextLabel.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Home/KNNMetrixCodeHandler.h"
#include "KNClasses/Home/KNUserRecordLoader.h"
#include "KNClasses/Home/UserHome/KNNChangeHeadViewOperation.h"
#include "KNClasses/Home/UserHome/KNNPublicPageHomeViewController.h"
#include "KNClasses/Home/UserHome/KNNPublicPageOnlineViewController.h"
#include "KNClasses/Home/UserHome/KNNUserHomeHeadViewController.h"
#include "KNClasses/Home/UserHome/KNNUserHomeViewController.h"
#include "KNClasses/Home/UserHome/KNPublicHomeViewController.h"
#include "KNClasses/Home/UserHome/KNUserHomeViewController.h"

#include "KCCommon/KCUserLoader.h"

namespace {

// A member named in a markup label opens that member's home; any other link the in-app web page.
class LinksOpenHomes final : public KLRichTextLinkOpener {
public:
    void openUserHome(const std::string& userId, const ui::View& source) override {
        // The markup carries the member's id as text, so it is converted to a route value first.
        // The source view tells the route where to push from.
        HomeRoutes::kUserHome.pushFrom(source, {KNRouteValue::idOfText(userId)});
    }
    void openWebPage(const std::string& url, const ui::View& source) override {
        KNNavigation::pushViewController(KNWebViewController::create(url, std::nullopt), source);
    }
};

class HeadPhotoChange final : public KNHeadPhotoChange {
public:
    void changeHeadView() override { KNNChangeHeadViewOperation::sharedInstance()->changeHeadView(); }
};

} // namespace

void HomeModule::install() {
    KNUserRecordLoader::install();
    registerScreens();
    KLRichTextLabel::installLinkOpener(std::make_shared<LinksOpenHomes>());
    KNHeadPhotoChange::install(std::make_shared<HeadPhotoChange>());
}

// Kept apart from install() so that the screens can be registered without replacing the installed
// hooks.
void HomeModule::registerScreens() {
    KNNUserHomeViewController::registerClass();
    KNUserHomeViewController::registerClass();
    KNNUserHomeHeadViewController::registerClass();
    KNNPublicPageHomeViewController::registerClass();
    KNNPublicPageOnlineViewController::registerClass();
    KNPublicHomeViewController::registerClass();
    KNMyMetrixCodeController::registerClass();
}

// Each entry pairs an interface type with its name. KNUserRecordLoader::install() fills the first
// and HomeModule::install() the second, so a change to either call belongs here too.
std::vector<KCHookSlotEntry> HomeModule::slots() {
    return {KCHookSlotEntry::of<KCUserLoader>("KCUserLoader"),
            KCHookSlotEntry::of<KNHeadPhotoChange>("KNHeadPhotoChange")};
}
