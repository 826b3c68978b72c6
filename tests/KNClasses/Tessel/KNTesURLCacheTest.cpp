// The application's page cache: which hosts it keeps, the server's white list, and the client's own style
// sheets and script answered from a downloaded copy or from the bundle while the copy downloads.

#include "KNClasses/Tessel/KNTesURLCache.h"

#include "tests/KNClasses/Tessel/TesselPageFixture.h"

#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Tessel/Module/TesselModule.h"

#include "KLBaseLibs/KLServerKVSource.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"

#include "KCCommon/KCMainUser.h"

#include "platform/base/AtomicFile.h"
#include "platform/web/UrlCache.h"
#include "platform/web/WebView.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

class KNTesURLCacheTest : public testsupport::TesselPageTest {
protected:
    KNTesURLCacheTest() : cache(std::make_shared<KNTesURLCache>(1 << 20, 1 << 24, dir.path())) {}
    ~KNTesURLCacheTest() override {
        KLServerKVSource::install(nullptr);
        KCMainUser::sharedInstance()->setIsUINightMode(false);
    }
    void serverList(std::optional<std::string> value) {
        KLServerKVSource::install([value](std::string_view key) -> std::optional<std::string> {
            return key == "59101" ? value : std::nullopt;
        });
    }
    static std::string body(const web::CachedUrlResponsePtr& response) {
        return response ? std::string(response->data.begin(), response->data.end()) : "<none>";
    }
    static std::string bundled(std::string_view file) {
        const auto data = TesselSettings::shareInstance().getBundleDataWithFullName(file);
        return data ? std::string(data->begin(), data->end()) : "<missing>";
    }

    std::shared_ptr<KNTesURLCache> cache;
};

TEST_F(KNTesURLCacheTest, ClearingTheCachesCountsEveryFileItFrees) {
    // The image cache keeps its pictures in the page cache's folder without the map: they are freed too.
    TesselModule::install();
    TesselURLCache::setSharedURLCache(cache);
    ASSERT_TRUE(cache->saveData(base::Bytes(100, 'p'), "http://m.kelvor.com/page"));
    const auto picture = std::filesystem::path(cache->cachePath()) / "0123456789abcdef0123456789abcdef";
    ASSERT_TRUE(base::AtomicFile::write(picture, std::string(5000, 'j')));
    const auto pages = KSShellPages::get();
    EXPECT_EQ(pages->deletableCacheFileCount(), 2u);
    EXPECT_EQ(pages->deletableCacheBytes(), 5100u);
    std::vector<uint64_t> handled;
    pages->clearPageAndVoiceCaches([&handled](uint64_t count) { handled.push_back(count); });
    EXPECT_EQ(handled, (std::vector<uint64_t>{1, 2}));
    EXPECT_FALSE(std::filesystem::exists(picture));
    TesselURLCache::setSharedURLCache(nullptr);
    KSShellPages::install(nullptr);
}

TEST_F(KNTesURLCacheTest, KeepsOnlyHostsInAWhiteListedDomain) {
    serverList(std::nullopt);
    struct Case {
        std::optional<std::string> host;
        bool cached;
    };
    // By whole labels: a look-alike that merely ends with an entry's text is foreign.
    const Case cases[] = {{"kelvor.com", true},     {"m.kelvor.com", true},    {"pic.kelvorimg.com", true},
                          {"xkelvor.net", false},   {"evilkelvor.com", false}, {"kelvor.com.evil.org", false},
                          {"pic.other.com", false}, {std::nullopt, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(cache->hostNeedBeCached(c.host), c.cached) << c.host.value_or("nil");
    }

    // An image of an image host is kept when the network answers it; the same image elsewhere is not.
    auto picture = std::make_shared<web::CachedUrlResponse>();
    picture->data = {'G', 'I', 'F', '8', '9', 'a'};
    picture->mimeType = "image/gif";
    net::UrlRequest request;
    request.url = "http://pic.kelvorimg.com/a.gif";
    cache->storeCachedResponse(picture, request);
    EXPECT_TRUE(cache->hasCacheForURLString(request.url));
    request.url = "http://pic.other.com/a.gif";
    cache->storeCachedResponse(picture, request);
    EXPECT_FALSE(cache->hasCacheForURLString(request.url));
}

TEST_F(KNTesURLCacheTest, TheServersListReplacesTheBuiltInOneOnceItReadsAsJSON) {
    serverList("not json [");
    EXPECT_TRUE(cache->hostNeedBeCached("m.kelvor.com"));
    EXPECT_EQ(cache->getHostWhiteList(), cache->defalutHostWhiteList());

    serverList(R"(["example.org"])");
    EXPECT_TRUE(cache->hostNeedBeCached("www.example.org"));
    EXPECT_FALSE(cache->hostNeedBeCached("m.kelvor.com"));
    // Read once, kept for the cache's life.
    serverList(R"(["kelvor.com"])");
    EXPECT_EQ(cache->getHostWhiteList(), std::vector<std::string>{"example.org"});
}

TEST_F(KNTesURLCacheTest, NightModeAnswersTheNightSheetAndDownloadsItsAddress) {
    KCMainUser::sharedInstance()->setIsUINightMode(true);
    host.setPage("/css/min.client.skin.night.css", "body{color:#777}");
    const std::string day = host.url("/css/min.client.skin.css");
    const std::string night = host.url("/css/min.client.skin.night.css");

    // Nothing downloaded: the bundle's night sheet for the day address, while the night address downloads.
    const auto first = cache->specialCacheResponseForURLString(day);
    ASSERT_TRUE(first);
    EXPECT_EQ(body(first), bundled("min.client.skin.night.css"));
    EXPECT_EQ(first->mimeType, "text/css");
    EXPECT_EQ(first->response.url, day);
    EXPECT_TRUE(runUntil([&] { return cache->hasCacheForURLString(night); }));
    EXPECT_EQ(host.requests("/css/min.client.skin.night.css"), 1);
    EXPECT_EQ(host.requests("/css/min.client.skin.css"), 0);

    // From then on the downloaded copy, held in memory.
    const uint64_t memoryBefore = cache->currentMemoryUsage();
    const auto second = cache->specialCacheResponseForURLString(day);
    EXPECT_EQ(body(second), "body{color:#777}");
    EXPECT_EQ(second->response.expectedContentLength, 16);
    EXPECT_EQ(cache->currentMemoryUsage(), memoryBefore + 16);
}

TEST_F(KNTesURLCacheTest, ASitePageFollowsTheNightSkin) {
    // The site's host is one the cache keeps.
    serverList(R"(["127.0.0.1"])");
    const auto previous = web::UrlCache::sharedInstance();
    web::UrlCache::setShared(cache);
    host.setPage("/css/min.client.skin.css", "body{background:#fff}");
    host.setPage("/css/min.client.skin.night.css", bundled("min.client.skin.night.css"));
    host.setPage("/styled", "<html><head><link rel='stylesheet' href='/css/min.client.skin.css'></head>"
                            "<body><p class='kv-item'>夜间模式</p></body></html>");
    // The day sheet leaves the page's own ground; the night one darkens it.
    for (const auto& [night, ground] : {std::pair{false, "rgba(0, 0, 0, 0)"}, std::pair{true, "rgb(28, 28, 28)"}}) {
        KCMainUser::sharedInstance()->setIsUINightMode(night);
        const auto page = web::WebView::create({0, 0, 320, 480});
        window->addSubview(page);
        page->loadRequest({.url = host.url("/styled?night=" + std::to_string(night))});
        ASSERT_TRUE(runUntil([&] { return !page->isLoading(); }));
        EXPECT_EQ(page->stringByEvaluatingJavaScriptFromString("getComputedStyle(document.body).backgroundColor"),
                  ground)
            << (night ? "night" : "day");
        page->removeFromSuperview();
    }
    // Each page's sheet began a download of the mode's own address: both land before the cache goes, or their
    // loaders would still wait for answers at exit.
    EXPECT_TRUE(runUntil([&] {
        return cache->hasCacheForURLString(host.url("/css/min.client.skin.css")) &&
               cache->hasCacheForURLString(host.url("/css/min.client.skin.night.css"));
    }));
    web::UrlCache::setShared(previous);
}

TEST_F(KNTesURLCacheTest, DayModeUsesTheNightAddressesOwnCopyElseTheBundledDaySheet) {
    host.setPage("/css/min.client.skin.night.css", "downloaded");
    const std::string night = host.url("/css/min.client.skin.night.css");
    EXPECT_EQ(body(cache->specialCacheResponseForURLString(night)), bundled("min.client.skin.css"));
    ASSERT_TRUE(runUntil([&] { return cache->hasCacheForURLString(night); }));
    EXPECT_EQ(body(cache->specialCacheResponseForURLString(night)), "downloaded");

    const base::Bytes own = {'n', 'i', 'g', 'h', 't'};
    ASSERT_TRUE(cache->saveData(own, night));
    EXPECT_EQ(body(cache->specialCacheResponseForURLString(night)), "night");
}

TEST_F(KNTesURLCacheTest, ScriptAndSheetsHaveTheirTypesAndOtherAddressesAreNotSpecial) {
    host.setPage("/qm.min.client.kelvor.js", "var a;");
    host.setPage("/min.client.kelvor.css", "a{}");
    EXPECT_EQ(cache->specialCacheResponseForURLString(host.url("/qm.min.client.kelvor.js"))->mimeType,
              "application/x-javascript");
    EXPECT_EQ(body(cache->specialCacheResponseForURLString(host.url("/min.client.kelvor.css"))),
              bundled("min.client.kelvor.css"));
    // Let both downloads land before the host goes.
    EXPECT_TRUE(runUntil([&] {
        return cache->hasCacheForURLString(host.url("/qm.min.client.kelvor.js")) &&
               cache->hasCacheForURLString(host.url("/min.client.kelvor.css"));
    }));
    EXPECT_FALSE(cache->specialCacheResponseForURLString(host.url("/min.client.kelvor.css?v=2")));
    EXPECT_FALSE(cache->specialCacheResponseForURLString(host.url("/feed")));
}

} // namespace
