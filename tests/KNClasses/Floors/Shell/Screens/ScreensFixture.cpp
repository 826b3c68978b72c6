/*
 * Gives screen tests a common starting state and takes it down again. The constructor sets up
 * files, user, statistics, resources and skin before it shows the key window, and has the skin
 * manager note the pictures asked for. The helpers then change the skin, read the recorded page
 * views, or tap and type in a web page. The destructor compares the noted pictures with both skin
 * bundles, so a missing picture fails the test that asked for it.
 */
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "KNClasses/Floors/Settings/KNStatistician.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/KLBundle.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/FileLocations.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Snapshot.h"
#include "platform/web/WebView.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace testsupport {

namespace {

// Either the double or the single scale is enough. The error_code overload turns a missing folder
// into false instead of an exception.
bool hasPicture(const std::filesystem::path& folder, const std::string& key) {
    std::error_code error;
    return std::filesystem::is_regular_file(folder / (key + "@2x.png"), error) ||
           std::filesystem::is_regular_file(folder / (key + ".png"), error);
}

// Every picture a screen asked the skin for is in both skins, or only in the application's own pictures.
void expectSkinsCarryRequestedPictures() {
    const std::filesystem::path resources = sourcePath("resources");
    for (const std::string& key : KCResManager::requestedImageKeys()) {
        const bool light = hasPicture(resources / "skintype_light.bundle", key);
        const bool night = hasPicture(resources / "skintype_night.bundle", key);
        if (light != night) {
            ADD_FAILURE() << "the picture \"" << key << "\" is in the " << (light ? "light" : "night")
                          << " skin only (scripts/skins.py)";
        } else if (!light && !hasPicture(resources, key)) {
            ADD_FAILURE() << "a screen asked for the picture \"" << key
                          << "\", which neither skin has (scripts/skins.py)";
        }
    }
}

} // namespace

ScreensTest::ScreensTest() {
    // Set first, so that what follows finds the test's own temporary folder.
    base::FileLocations::setShared(base::FileLocations(dir.path()));
    base::UserDefaults::standardUserDefaults().removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
    KCMainUser::sharedInstance()->setSample(1);
    KNStatistician::sharedStatistican(); // made, it is the sink of the screens' page views
    KLBundle::setResourcePath(sourcePath("resources"));
    KCResManager::setNightModeSource(nullptr);
    KCResManager::setNotesRequestedImageKeys(true);
    window = showKeyWindow();
}

ScreensTest::~ScreensTest() {
    // Work still in the global queue could ask for more pictures, so it is finished before the
    // check. Members of a derived test are already gone by now.
    base::DispatchQueue::global().drain();
    expectSkinsCarryRequestedPictures();
    KCResManager::setNotesRequestedImageKeys(false);
    window.reset();
}

std::shared_ptr<KCResManager> ScreensTest::skin() {
    return KCResManager::sharedInstance();
}

void ScreensTest::changeSkin(int type) {
    skin()->changeSkinWithType(type);
    advanceBy(KCResManager::kSkinChangeDelay + 0.01);
}

std::vector<std::string> ScreensTest::recordedPages() {
    base::DispatchQueue::global().drain();
    std::vector<std::string> pages;
    const base::Array records = KNStatistician::sharedStatistican()->bufferedRecords();
    // The buffer holds the newest first.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        const base::Value& record = *it;
        if (record["identifier"].asString() == std::optional<std::string_view>("pageDispatch")) {
            // A page view without the extra still gives an empty entry, so the number of entries
            // stays true.
            pages.emplace_back(record["extra1"].asString().value_or(""));
        }
    }
    return pages;
}

void ScreensTest::writePicture(const ui::View& view, const std::string& name) {
    ui::Snapshot::writePng(ui::Snapshot::view(view), std::filesystem::current_path() / (name + ".png"));
}

void ScreensTest::tapInPage(web::WebView& page, const std::string& selector) {
    window->layoutIfNeeded();
    double x = 0;
    double y = 0;
    // On a busy machine a script may not answer in time: the page is asked until it tells.
    ASSERT_TRUE(runUntil([&] {
        // The rectangle is relative to the visible part while the tap needs a place in the page,
        // so the scroll is added: top 50, height 20, scrolled by 200 gives 50 + 200 + 10 = 260.
        // The selector is pasted between single quotes and must not contain any.
        const std::string at = page.stringByEvaluatingJavaScriptFromString(
            "(function (e) { if (!e) return ''; var r = e.getBoundingClientRect();"
            " return (r.left + r.width / 2) + ' ' + (r.top + window.scrollY + r.height / 2); })"
            "(document.querySelector('" +
            selector + "'))");
        // An element not yet there gives an empty string, which yields no two numbers, so the page
        // is asked again.
        return std::sscanf(at.c_str(), "%lf %lf", &x, &y) == 2;
    })) << "the page has "
        << selector;
    // The script can answer before the loop has handled what the page told ahead of it (its size among it).
    ASSERT_TRUE(web::WebView::waitUntilIdleForTesting(120, false));
    input().tap(page.pageView()->convertPointTo({x, y}, nullptr));
    runUntilIdle();
}

void ScreensTest::typeInPage(web::WebView& page, const std::string& selector, const std::string& text) {
    // A fatal failure in the helper returns only from the helper; without this the typing would go
    // on.
    ASSERT_NO_FATAL_FAILURE(tapInPage(page, selector));
    // The native view must have the keyboard and then the field the focus in the page, or the keys
    // would go elsewhere.
    ASSERT_TRUE(runUntil([&] { return page.pageView()->isFirstResponder(); })) << selector << " takes the keyboard";
    const std::string value = "document.querySelector('" + selector + "').value";
    ASSERT_TRUE(runUntil([&] {
        return page.stringByEvaluatingJavaScriptFromString("document.activeElement === document.querySelector('" +
                                                           selector + "') ? 'yes' : ''") == "yes";
    })) << selector
        << " has the focus";
    ui::Keyboard::sharedInstance().typeText(text);
    // The whole value must equal the text, so the field has to be empty beforehand.
    ASSERT_TRUE(runUntil([&] { return page.stringByEvaluatingJavaScriptFromString(value) == text; }))
        << selector << " shows \"" << page.stringByEvaluatingJavaScriptFromString(value) << "\"";
}

} // namespace testsupport
