/*
 * Installs the hybrid pages into the program and decides which sites its web views may show.
 * Classes are registered first, then the site filter, the stored agent and the two hook objects.
 * The filter runs later, once for each address it is asked about, and captures nothing: it reads
 * the white list, the configured hosts and the shared cache at that time, so later changes to them
 * count. The hook objects work the same way, forwarding to the shared cache, settings and engine
 * without state of their own.
 */
#include "KNClasses/Tessel/Module/TesselModule.h"

#include "KNClasses/Floors/Main/KNMainScreenKinds.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Floors/TesselPage/KNTesViewController.h"
#include "KNClasses/Floors/TesselPage/KNTesWebViewController.h"
#include "KNClasses/Floors/TesselPage/TesPlugin.h"
#include "KNClasses/Floors/TesselPage/TesselBaseViewController.h"
#include "KNClasses/Floors/TesselPage/TesselURLParts.h"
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
#include "core/KCConfig.h"

#include "platform/web/WebEngine.h"
#include "platform/web/WebView.h"

namespace {

// Answers the shell's page hooks from the shared objects. The cache is looked up again in each
// call, so replacing the shared cache needs no new hook object.
class PagesForShell final : public KSShellPages {
public:
    std::string webViewUserAgent() override {
        const std::string& agent = TesselSettings::shareInstance().webViewUserAgent();
        // While no agent has been stored, the base class decides; a stored one takes precedence.
        return agent.empty() ? KSShellPages::webViewUserAgent() : agent;
    }
    std::shared_ptr<TesselURLCache> makePageCache() override {
        // Only the capacities are given; the cache's own default stands for the disk path.
        return std::make_shared<KNTesURLCache>(TesselURLCache::kDefaultMemoryCapacity,
                                               TesselURLCache::kDefaultDiskCapacity);
    }
    // The save result is discarded because this hook has no way to return it.
    void savePageCacheMap() override { (void)TesselURLCache::sharedURLCache()->saveCacheMap(); }
    uint64_t deletableCacheFileCount() override {
        return TesselURLCache::sharedURLCache()->cachedFilesCanDeleteCount();
    }
    // What the clearing frees: every file of the folder, the image cache's pictures among them.
    uint64_t deletableCacheBytes() override { return TesselURLCache::sharedURLCache()->cachedFilesCanDeleteSize(); }
    void warmPages() override { web::WebEngine::sharedInstance().prewarm(); }
    void clearPageAndVoiceCaches(const std::function<void(uint64_t handled)>& handled) override {
        // The count handler refers to the caller's function and does not copy it, so its calls
        // must come before this method returns. A caller that wants no progress may pass an empty
        // function.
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

// Stores a factory under the plug-in's kClassName. The template lets one body serve each plug-in
// type, provided its constructor takes a page and optional settings.
template <class Plugin> void registerPlugin() {
    TesPlugin::registerClass(std::string(Plugin::kClassName),
                             [](const std::shared_ptr<TesselBaseViewController>& page,
                                const std::optional<base::Value>& settings) -> std::shared_ptr<TesPlugin> {
                                 return std::make_shared<Plugin>(page, settings);
                             });
}

} // namespace

void TesselModule::registerClasses() {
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

void TesselModule::install() {
    registerClasses();
    // The client's web views show the product's own sites: the hybrid pages' hosts and the cached domains.
    web::WebView::setSiteFilter([](std::string_view url) {
        // The checks below compare the host alone; path and query play no part.
        const auto host = TesselURLParts::parse(std::string(url)).host;
        if (TesselBaseViewController::isInWiteList(host)) {
            return true;
        }
        // The hosts this run was pointed at (the stand-in's, or a test server's) are the product's too.
        for (const char* name : {"web", "mobileWeb", "tessel", "search", "shake", "appCenter", "login", "oauth",
                                 "accountSecurity", "diagnosis", "shortLink", "api"}) {
            // The setting is made into an address and parsed like the incoming one, so both sides
            // of the comparison come from the same parser.
            const std::string configured = KCConfig::urlOn(KCConfig::host(name));
            // A name with no configured host is skipped, so a blank setting cannot match an
            // address that has no host. The match must be exact: a subdomain of a configured host
            // does not pass here.
            if (!KCConfig::host(name).empty() && TesselURLParts::parse(configured).host == host) {
                return true;
            }
        }
        // The last chance is the cache's own host list. If the shared cache is of another type the
        // cast gives null and the site is refused.
        const auto cache = std::dynamic_pointer_cast<KNTesURLCache>(TesselURLCache::sharedURLCache());
        return cache && cache->hostNeedBeCached(host);
    });
    // The web view's own agent, before the application appends its name and version to it.
    if (TesselSettings& settings = TesselSettings::shareInstance(); settings.webViewUserAgent().empty()) {
        // Reached only while the setting is empty, so installing again leaves a stored agent
        // alone.
        settings.setWebViewUserAgent(web::WebView::userAgent());
    }
    KSShellPages::install(std::make_shared<PagesForShell>());
    // Takes the current kinds as the fallback for rows it does not handle. The order matters:
    // kinds installed after this point are not behind this wrapper.
    KNMainScreenKinds::install(std::make_shared<PagesScreenKinds>(KNMainScreenKinds::current()));
}
