#include "KNClasses/Home/Module/HomeModule.h"

#include "KNClasses/Floors/Components/Browser/KNWebViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/RichText/KLRichTextLabel.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Home/KNUserRecordLoader.h"
#include "KNClasses/Home/UserHome/KNHomeWiring.h"
#include "KNClasses/Home/UserHome/KNNChangeHeadViewOperation.h"

#include "KCCommon/KCUserLoader.h"

namespace {

// A member named in a markup label opens that member's home; any other link the in-app web page.
class LinksOpenHomes final : public KLRichTextLinkOpener {
public:
    void openUserHome(const std::string& userId, const ui::View& source) override {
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
    KNHomeWiring::install();
    KLRichTextLabel::installLinkOpener(std::make_shared<LinksOpenHomes>());
    KNHeadPhotoChange::install(std::make_shared<HeadPhotoChange>());
}

std::vector<KCHookSlotEntry> HomeModule::slots() {
    return {KCHookSlotEntry::of<KCUserLoader>("KCUserLoader"),
            KCHookSlotEntry::of<KNHeadPhotoChange>("KNHeadPhotoChange")};
}
