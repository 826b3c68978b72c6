#include "KLBaseLibs/Tessel/TesselURLCache.h"

#include "platform/base/FileLocations.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

class TesselURLCacheTest : public ::testing::Test {
protected:
    TesselURLCacheTest() : previous_(base::FileLocations::shared()) {
        base::FileLocations::setShared(base::FileLocations(root.path()));
        TesselURLCache::setSharedURLCache(nullptr);
    }
    ~TesselURLCacheTest() override {
        TesselURLCache::setSharedURLCache(nullptr);
        base::FileLocations::setShared(previous_);
    }

    testsupport::TempDir root;
    std::filesystem::path defaultFolder() const { return base::FileLocations(root.path()).caches() / "tesselCache"; }

private:
    base::FileLocations previous_;
};

TEST_F(TesselURLCacheTest, SharedCacheHasDefaultSizesAndCreatesItsFolder) {
    auto cache = TesselURLCache::sharedURLCache();
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache, TesselURLCache::sharedURLCache());
    EXPECT_EQ(cache->tesselMemoryCapacity(), 10485760u);
    EXPECT_EQ(cache->tesselDiskCapacity(), 314572800u);
    EXPECT_EQ(cache->cachePath(), defaultFolder().string());
    EXPECT_TRUE(std::filesystem::is_directory(defaultFolder()));
}

TEST_F(TesselURLCacheTest, AFileInTheFoldersPlaceIsReplaced) {
    std::filesystem::create_directories(defaultFolder().parent_path());
    std::ofstream(defaultFolder()) << "not a folder";
    TesselURLCache cache(1, 2);
    EXPECT_TRUE(std::filesystem::is_directory(defaultFolder()));
}

TEST_F(TesselURLCacheTest, AGivenFolderIsUsedAsItIs) {
    const auto folder = root / "elsewhere";
    TesselURLCache cache(1, 2, folder);
    EXPECT_EQ(cache.cachePath(), folder.string());
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_FALSE(std::filesystem::exists(defaultFolder()));

    auto installed = std::make_shared<TesselURLCache>(5, 6, folder);
    TesselURLCache::setSharedURLCache(installed);
    EXPECT_EQ(TesselURLCache::sharedURLCache(), installed);
}

} // namespace
