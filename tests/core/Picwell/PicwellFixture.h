#pragma once
// The picture tests' world: the manual clock and main loop, the stand-in's image host, an image cache in a
// fresh folder, and a manager over it that is also the shared one (so that view bindings and the prefetcher
// use it). Askers record what they hear.

#include "core/Picwell/PWImageCache.h"
#include "core/Picwell/PicwellManager.h"

#include "server/StandInServer.h"
#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace picwelltest {

// An asker that writes down what it hears.
class RecordingAsker : public PicwellManagerDelegate {
public:
    std::vector<gfx::ImagePtr> finished;
    std::vector<std::optional<net::Error>> failed;
    std::vector<gfx::ImagePtr> partial;
    std::vector<std::string> finishedURLs;
    std::vector<base::Value> finishedUserInfo;
    std::function<void(const gfx::ImagePtr&)> onFinish;

    void webImageManagerDidFinishWithImage(PicwellManager&, const gfx::ImagePtr& image) override {
        finished.push_back(image);
        if (onFinish) {
            onFinish(image);
        }
    }
    void webImageManagerDidFinishWithImageForURLUserInfo(PicwellManager&, const gfx::ImagePtr&, const std::string& url,
                                                         const base::Value& userInfo) override {
        finishedURLs.push_back(url);
        finishedUserInfo.push_back(userInfo);
    }
    void webImageManagerDidFailWithError(PicwellManager&, const std::optional<net::Error>& error) override {
        failed.push_back(error);
    }
    void webImageManagerDidProgressWithPartialImageForURL(PicwellManager&, const gfx::ImagePtr& image,
                                                          const std::string&) override {
        partial.push_back(image);
    }

    size_t answers() const { return finished.size() + failed.size(); }
};

class PicwellFixture : public testsupport::RunLoopFixture {
protected:
    PicwellFixture() {
        EXPECT_TRUE(server.start());
        cache = PWImageCache::create(folder / "tesselCache");
        PWImageCache::setSharedImageCache(cache);
        manager = PicwellManager::create(cache);
        PicwellManager::setSharedManager(manager);
    }
    ~PicwellFixture() override {
        PicwellManager::setSharedManager(nullptr);
        PWImageCache::setSharedImageCache(nullptr);
        cache->drainQueues();
    }

    std::string url(const std::string& target) const { return server.imageUrl() + target; }
    server::ImageHost& host() { return server.imageHost(); }
    uint64_t requests(const std::string& target) { return host().requestCount(target); }
    // Runs the loop until the asker has heard `count` answers.
    bool waitForAnswers(const RecordingAsker& asker, size_t count = 1) {
        return runUntil([&] { return asker.answers() >= count; });
    }

    testsupport::TempDir folder;
    server::StandInServer server;
    std::shared_ptr<PWImageCache> cache;
    std::shared_ptr<PicwellManager> manager;
};

} // namespace picwelltest
