/*
 * Gives screen tests a known start: file storage moves to the test's own directory before anything
 * else is touched, then the member, the statistics, the page identity and the skin are reset and a
 * key window is shown. Destruction takes the window down before it resets the singletons. The
 * helpers work on that shared state: a skin change is waited out on the test clock, and page
 * visits are read back from the statistics buffer.
 */
#include "tests/KNClasses/Shell/Screens/ScreensFixture.h"

#include "KNClasses/Settings/KNStatistician.h"
#include "KNClasses/Shell/Screens/KNPageIdentity.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/KLBundle.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/FileLocations.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Snapshot.h"

namespace testsupport {

ScreensTest::ScreensTest() {
    base::FileLocations::setShared(base::FileLocations(dir.path()));
    base::UserDefaults::standardUserDefaults().removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
    KCMainUser::resetForTesting();
    KCMainUser::getInstance()->setSample(1);
    KNStatistician::sharedStatistican()->resetForTesting();
    KLBundle::setResourcePath(sourcePath("resources"));
    KNPageIdentity::resetForTesting();
    KCResManager::resetForTesting();
    KCResManager::setNightModeSource(nullptr);
    window = showKeyWindow();
}

ScreensTest::~ScreensTest() {
    // Work still queued could touch the window or the singletons, so the queue is emptied before
    // they go.
    base::DispatchQueue::global().drain();
    window.reset();
    KCResManager::resetForTesting();
    KNStatistician::sharedStatistican()->resetForTesting();
    KCMainUser::resetForTesting();
}

std::shared_ptr<KCResManager> ScreensTest::skin() {
    return KCResManager::getInstance();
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
            // A page record without the field still counts, as an empty name, so the number of
            // visits stays right.
            pages.emplace_back(record["extra1"].asString().value_or(""));
        }
    }
    return pages;
}

void ScreensTest::writePicture(const ui::View& view, const std::string& name) {
    ui::Snapshot::writePng(ui::Snapshot::view(view), std::filesystem::current_path() / (name + ".png"));
}

} // namespace testsupport
