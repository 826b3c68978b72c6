#pragma once
// Headless UI with the application's skins and the stand-in's image host behind a fresh image cache, which is
// also the shared one, so that heads and covers load their pictures from 127.0.0.1.

#include "core/Picwell/PWImageCache.h"
#include "core/Picwell/PicwellManager.h"
#include "tests/KNClasses/Floors/Components/Widgets/WidgetsFixture.h"

#include "server/StandInServer.h"

#include "platform/gfx/Image.h"
#include "platform/gfx/ImageDecoder.h"

#include <memory>
#include <string>

namespace headstest {

class HeadsTest : public testsupport::WidgetsTest {
protected:
    HeadsTest() {
        EXPECT_TRUE(server.start());
        cache = PWImageCache::create(folder / "images");
        PWImageCache::setSharedImageCache(cache);
        manager = PicwellManager::create(cache);
        PicwellManager::setSharedManager(manager);
    }
    ~HeadsTest() override {
        PicwellManager::setSharedManager(nullptr);
        PWImageCache::setSharedImageCache(nullptr);
        cache->drainQueues();
    }

    std::string url(const std::string& target) const { return server.imageUrl() + target; }
    server::ImageHost& host() { return server.imageHost(); }
    // The picture the host serves for the target, decoded.
    gfx::ImagePtr served(const std::string& target) {
        auto bytes = host().picture(target);
        return bytes ? gfx::ImageDecoder::decode(*bytes) : nullptr;
    }

    testsupport::TempDir folder;
    server::StandInServer server;
    std::shared_ptr<PWImageCache> cache;
    std::shared_ptr<PicwellManager> manager;
};

// Same pixels, pixel for pixel.
inline bool samePixels(const gfx::Image& a, const gfx::Image& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) {
        return false;
    }
    for (int y = 0; y < a.pixelHeight(); ++y) {
        for (int x = 0; x < a.pixelWidth(); ++x) {
            if (a.bitmap()->pixel(x, y) != b.bitmap()->pixel(x, y)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace headstest
