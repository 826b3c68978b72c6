/*
 * Connects taps on markup labels to navigation by installing one shared link opener for
 * KLRichTextLabel. The opener keeps no state and passes the tapped source view on to the
 * navigation call. Until install() has run, taps do not reach this opener.
 */
#include "KNClasses/NewsFeedModel/KNNFeedModelWiring.h"

#include "KNClasses/Components/Browser/KNWebViewController.h"
#include "KNClasses/RichText/KLRichTextLabel.h"
#include "KNClasses/Shell/Main/KNNavigation.h"

namespace {

class NavigationLinkOpener final : public KLRichTextLinkOpener {
public:
    void openUserHome(const std::string& userId, const ui::View& source) override {
        base::Value params;
        params.set("fid", userId);
        KNNavigation::pushPath("userhome", params, source);
    }
    void openWebPage(const std::string& url, const ui::View& source) override {
        KNNavigation::pushViewController(KNWebViewController::create(url, std::nullopt), source);
    }
};

} // namespace

void KNNFeedModelWiring::install() {
    KLRichTextLabel::installLinkOpener(std::make_shared<NavigationLinkOpener>());
}
