#include "tests/KNClasses/Tessel/TesselPageFixture.h"

#include "KNClasses/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Tessel/KNTesWiring.h"
#include "KNClasses/Tessel/TesPlugin.h"

#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "KLBaseLibs/Tessel/TesselURLAction.h"
#include "KLBaseLibs/Tessel/TesselURLCache.h"

#include "platform/device/UrlOpener.h"
#include "platform/net/Reachability.h"
#include "platform/web/UrlCache.h"

namespace testsupport {

TesselPageTest::TesselPageTest() {
    TesselSettings& settings = TesselSettings::shareInstance();
    savedPlugins_ = settings.pluginSettings();
    savedHosts_ = settings.hostArray();
    savedDefaultHost_ = settings.defaultHost();
    savedMap_ = settings.urlMapSettings();
    settings.additionalQuery().clear();
    settings.addTestingHost(hostName());
    TesselURLCache::setSharedURLCache(std::make_shared<TesselURLCache>(
        TesselURLCache::kDefaultMemoryCapacity, TesselURLCache::kDefaultDiskCapacity, dir.path()));
    KNTesWiring::registerClasses();
}

TesselPageTest::~TesselPageTest() {
    navigation.reset();
    TesselSettings& settings = TesselSettings::shareInstance();
    settings.setPluginSettings(savedPlugins_);
    settings.setHostArray(savedHosts_);
    settings.setDefaultHost(savedDefaultHost_);
    settings.setUrlMapSettings(savedMap_);
    settings.additionalQuery().clear();
    TesselURLCache::setSharedURLCache(nullptr);
    web::UrlCache::setShared(nullptr);
    TesselURLAction::resetForTesting();
    TesPlugin::resetForTesting();
    KNControllerFactory::resetForTesting();
    net::Reachability::shared().resetForTesting();
    device::UrlOpener::reset();
}

std::string TesselPageTest::hostName() const {
    const std::string url = host.url("");
    return url.substr(std::string_view("http://").size());
}

void TesselPageTest::show(const std::shared_ptr<ui::ViewController>& page) {
    navigation = KNNavigationController::create(KNBaseViewController::make<KNBaseViewController>());
    window->setRootViewController(navigation);
    navigation->pushViewController(page, false);
    window->layoutIfNeeded();
}

void TesselPageTest::addPlugin(const std::string& service, const std::string& className) {
    TesselSettings& settings = TesselSettings::shareInstance();
    base::Value plugins = settings.pluginSettings();
    plugins.set(service, base::Value(className));
    settings.setPluginSettings(std::move(plugins));
}

} // namespace testsupport
