/*
 * Connects the hybrid pages to the shell at launch. Screen and plug-in classes are registered by
 * name first, so that they can be found once the hooks are in place. Then the web view's agent is
 * stored in the shared settings, and two hook objects are installed: one answers the shell's
 * questions about the page cache and the agent, the other makes app pages for menu rows. The hook
 * objects keep no state of their own; they read the shared cache and settings at the time of each
 * call.
 */
#include "KNClasses/Tessel/KNTesWiring.h"

#include "KNClasses/Floors/Main/KNMainScreenKinds.h"
#include "KNClasses/Floors/Shell/KSShellWiring.h"
#include "KNClasses/Floors/TesselPage/KNTesViewController.h"
#include "KNClasses/Floors/TesselPage/KNTesWebViewController.h"
#include "KNClasses/Floors/TesselPage/TesPlugin.h"
#include "KNClasses/Tessel/KNAppBaseViewController.h"
#include "KNClasses/Tessel/KNBaseCommentViewController.h"
#include "KNClasses/Tessel/KNBlogViewController.h"
#include "KNClasses/Tessel/KNHotShareViewController.h"
#include "KNClasses/Tessel/KNNBlogViewController.h"
#include "KNClasses/Tessel/KNNewsFeedViewController.h"
#include "KNClasses/Tessel/KNPublicHomeListViewController.h"
#include "KNClasses/Tessel/KNTesCallOut.h"
#include "KNClasses/Tessel/KNTesURLCache.h"
#include "KNClasses/Tessel/KNTesVideoViewController.h"
#include "KNClasses/Tessel/TesLocation.h"

#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "KLBaseLibs/Tessel/TesselURLCache.h"

#include "platform/web/WebView.h"

namespace {

// The shell reaches the page cache through this object, which forwards to whichever cache is the
// shared one at that moment.
class PagesForShell final : public KSShellPages {
public:
    std::string webViewUserAgent() override {
        const std::string& agent = TesselSettings::shareInstance().webViewUserAgent();
        // An empty setting means no agent was stored, and the base class's answer is used in its
        // place.
        return agent.empty() ? KSShellPages::webViewUserAgent() : agent;
    }
    std::shared_ptr<TesselURLCache> makePageCache() override {
        // No disk path is passed, so the constructor's default of no explicit path applies.
        return std::make_shared<KNTesURLCache>(TesselURLCache::kDefaultMemoryCapacity,
                                               TesselURLCache::kDefaultDiskCapacity);
    }
    // The result is dropped on purpose: the shell's hook returns nothing, so a failed save is not
    // reported to it.
    void savePageCacheMap() override { (void)TesselURLCache::sharedURLCache()->saveCacheMap(); }
    uint64_t deletableCacheFileCount() override {
        return TesselURLCache::sharedURLCache()->cachedFilesCanDeleteCount();
    }
    uint64_t deletableCacheBytes() override { return TesselURLCache::sharedURLCache()->currentDiskUsage(); }
    void clearPageAndVoiceCaches(const std::function<void(uint64_t handled)>& handled) override {
        // The inner lambda borrows the callback by reference, so it may run only while this call
        // is still in progress. An empty callback is allowed and simply gets no counts.
        TesselURLCache::sharedURLCache()->removeAllCachesWithShowingCount([&handled](size_t count) {
            if (handled) {
                handled(count);
            }
        });
    }
};

// The app pages of menu rows; everything else goes to the kinds installed before.
class PagesScreenKinds final : public KNForwardingMainScreenKinds {
public:
    using KNForwardingMainScreenKinds::KNForwardingMainScreenKinds;

    std::shared_ptr<ui::ViewController> makeAppPage(const KNCatalogItem& item) override {
        return KNBaseViewController::make<KNAppViewController>(item);
    }
};

// A plug-in type needs a kClassName and a constructor taking the page and optional settings. The
// factory stored under that name makes a new plug-in on each call.
template <class Plugin> void registerPlugin() {
    TesPlugin::registerClass(std::string(Plugin::kClassName),
                             [](const std::shared_ptr<TesselBaseViewController>& page,
                                const std::optional<base::Value>& settings) -> std::shared_ptr<TesPlugin> {
                                 return std::make_shared<Plugin>(page, settings);
                             });
}

} // namespace

void KNTesWiring::registerClasses() {
    KNTesViewController::registerClass();
    KNHotShareViewController::registerClass();
    KNPublicHomeListViewController::registerClass();
    KNTesWebViewController::registerClass();
    KNNewsFeedViewController::registerClass();
    KNBaseCommentViewController::registerClasses();
    KNNBlogViewController::registerClass();
    KNBlogViewController::registerClass();
    KNAppGameViewController::registerClass();
    KNTesVideoViewController::registerClass();
    registerPlugin<TesDebugConsole>();
    registerPlugin<KNTesCallOut>();
    registerPlugin<KNTesNotification>();
    registerPlugin<TesLocation>();
}

void KNTesWiring::install() {
    registerClasses();
    // The web view's own agent, before the application appends its name and version to it.
    if (TesselSettings& settings = TesselSettings::shareInstance(); settings.webViewUserAgent().empty()) {
        // Written only when the setting is empty, so an agent stored earlier is kept.
        settings.setWebViewUserAgent(web::WebView::userAgent());
    }
    KSShellPages::install(std::make_shared<PagesForShell>());
    // The new kinds wrap those current at this moment and pass on what they do not handle. Another
    // call would add another layer, which is one reason to install once.
    KNMainScreenKinds::install(std::make_shared<PagesScreenKinds>(KNMainScreenKinds::current()));
}
