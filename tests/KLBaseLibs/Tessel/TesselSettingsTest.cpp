/*
 * Checks the settings read from tessel.plist in a resource folder. The first test uses the shared
 * instance over the project's own resources; the others build instances over temporary folders to
 * see what a small, a missing and a broken file give. Lookups that find nothing return an empty
 * value, list or null rather than failing.
 */
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "KLBaseLibs/KLBundle.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(TesselSettingsTest, ReadsTheApplicationsBundle) {
    // Set before the shared instance is asked for, so that it reads the project's resources.
    KLBundle::setResourcePath(testsupport::sourcePath("resources"));
    TesselSettings& settings = TesselSettings::shareInstance();
    EXPECT_EQ(&settings, &TesselSettings::shareInstance());
    ASSERT_TRUE(settings.defaultHost().has_value());
    EXPECT_FALSE(settings.defaultHost()->empty());
    EXPECT_EQ(settings.defaultHost()->find("http"), std::string::npos) << "a host name without scheme";
    EXPECT_FALSE(settings.hostArray().empty());
    // A host in the list needs its entry in the URL map, so the two parts of the shipped file have
    // to be changed together.
    EXPECT_TRUE(settings.urlMapSettings().contains(settings.hostArray().front()));
    EXPECT_TRUE(settings.pluginSettings().contains("KNNativePlugIn"));

    EXPECT_TRUE(settings.additionalQuery().empty());
    settings.additionalQuery().set("sid", "ticket");
    EXPECT_EQ(TesselSettings::shareInstance().additionalQuery().find("sid"), base::Value("ticket"));
    // The shared instance outlives this test, and a query item left in it would reach later users.
    settings.additionalQuery().clear();
}

TEST(TesselSettingsTest, BundleResources) {
    testsupport::TempDir dir;
    // The unnamed stream closes at the end of the statement, so the file is complete on disk
    // before the settings are built.
    std::ofstream(dir / "tessel.js") << "window.tes = {};";
    std::ofstream(dir / "tessel.plist") << R"(<plist version="1.0"><dict><key>DefaultHost</key>)"
                                           R"(<string>web.test</string></dict></plist>)";
    const TesselSettings settings(dir.path());
    EXPECT_EQ(settings.defaultHost(), "web.test");
    EXPECT_FALSE(settings.defaultSiteHost().has_value());
    EXPECT_TRUE(settings.hostArray().empty());
    EXPECT_EQ(settings.getBundleDataWithFullName("tessel.js"),
              (base::Bytes{'w', 'i', 'n', 'd', 'o', 'w', '.', 't', 'e', 's', ' ', '=', ' ', '{', '}', ';'}));
    EXPECT_EQ(settings.pathForResource("tessel", "js"), dir / "tessel.js");
    EXPECT_FALSE(settings.pathForResource("missing", "js").has_value());
    // The file exists but holds script, not a property list, so it gives no value.
    EXPECT_FALSE(settings.getBundlePlist("tessel.js").has_value());
}

TEST(TesselSettingsTest, MissingOrBrokenSettingsLeaveEverythingEmpty) {
    testsupport::TempDir dir;
    const TesselSettings missing(dir.path());
    EXPECT_FALSE(missing.defaultHost().has_value());
    EXPECT_TRUE(missing.hostArray().empty());
    EXPECT_TRUE(missing.urlMapSettings().isNull());

    // The text breaks off inside the dictionary. Nothing is taken from the part that could be
    // read.
    std::ofstream(dir / "tessel.plist") << "<plist><dict><key>URLMap</key>";
    const TesselSettings broken(dir.path());
    EXPECT_FALSE(broken.defaultHost().has_value());
    EXPECT_TRUE(broken.pluginSettings().isNull());
}

} // namespace
