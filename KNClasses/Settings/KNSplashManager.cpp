/*
 * Fills and clears splash folders on disk. After a manual login the bundled pages are copied one
 * by one into the current member's folder, while the clean-up walks the whole documents directory.
 * No state is kept in between, so the files on disk alone decide what gets copied.
 */
#include "KNClasses/Settings/KNSplashManager.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/KLBundle.h"

#include "platform/base/FileManager.h"
#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"

#include <system_error>

const std::vector<std::string>& KNSplashManager::bundledSplashIds() {
    static base::NoDestructor<std::vector<std::string>> ids(std::vector<std::string>{"13001", "13121", "13131"});
    return *ids.get();
}

KNSplashManager& KNSplashManager::getInstance() {
    // No state of its own: nothing to reset between tests.
    static base::NoDestructor<KNSplashManager> manager;
    return *manager;
}

std::filesystem::path KNSplashManager::splashDirectory() {
    return KCMainUser::getInstance()->userDocumentPath() / "splash";
}

void KNSplashManager::initAfterManualLoginSuccessed() {
    base::assertMainThread();
    const std::filesystem::path folder = splashDirectory();
    for (const std::string& id : bundledSplashIds()) {
        const std::filesystem::path bundled = KLBundle::resourcePath() / id;
        // A page already in the member's folder is not overwritten, and an id without files in the
        // bundle is passed over.
        if (base::FileManager::fileExists(folder / id) || !base::FileManager::fileExists(bundled)) {
            continue;
        }
        // With an error code a failed copy does not stop the loop with an exception. The folder is
        // made first because the copy creates no missing parents.
        std::error_code error;
        (void)base::FileManager::createDirectories(folder);
        std::filesystem::copy(bundled, folder / id, std::filesystem::copy_options::recursive, error);
    }
}

bool KNSplashManager::deleteAllTheSplashResouces() {
    base::assertMainThread();
    std::error_code error;
    // A documents directory that cannot be opened gives an empty loop, and the result is still
    // true.
    for (const auto& entry : std::filesystem::directory_iterator(KCMainUser::documentPath(), error)) {
        const std::filesystem::path splash = entry.path() / "splash";
        if (base::FileManager::isDirectory(splash)) {
            (void)base::FileManager::remove(splash);
        }
    }
    return true;
}
