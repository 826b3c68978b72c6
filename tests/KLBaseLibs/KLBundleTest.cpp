// Where the client finds the resources it ships with.
#include "KLBaseLibs/KLBundle.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(KLBundleTest, TheResourcesAboveTheProgramAreFoundThroughFoldersWithoutThem) {
    // The test program sits several folders below the checkout, none of which has "resources" of its own.
    unsetenv("KELVOR_RESOURCES");
    KLBundle::setResourcePath({});
    EXPECT_TRUE(std::filesystem::equivalent(KLBundle::resourcePath(), testsupport::sourcePath("resources")))
        << KLBundle::resourcePath();
    EXPECT_TRUE(KLBundle::pathForResource("hosts", "json"));

    testsupport::TempDir dir;
    setenv("KELVOR_RESOURCES", dir.path().c_str(), 1);
    KLBundle::setResourcePath({});
    EXPECT_EQ(KLBundle::resourcePath(), dir.path());
    EXPECT_FALSE(KLBundle::pathForResource("hosts", "json"));
    unsetenv("KELVOR_RESOURCES");
    KLBundle::setResourcePath({});
}

} // namespace
