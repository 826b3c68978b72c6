#pragma once
// Emoticon tests: a bundle of their own (with an "emoticons" folder for the built-in pictures), a fresh
// documents folder, a member signed in, no persisted emoticon list, and a manager made afresh on first use.

#include "KNClasses/Floors/RichText/Emoticons/KNEmotionCacheManager.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLBundle.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileLocations.h"
#include "platform/base/UserDefaults.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace emoticontest {

inline std::string digest(const std::string& code) {
    return *NSStringEx::md5(code);
}

inline void clearPersistedList() {
    auto& defaults = base::UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey("emotionlist");
    defaults.removeObjectForKey("emotionListVersion");
}

// Fixture parts without a base class, so that network fixtures can hold them too.
struct EmoticonWorld {
    EmoticonWorld() {
        base::FileLocations::setShared(base::FileLocations(documents.path()));
        KLBundle::setResourcePath(bundle.path());
        KCMainUser::sharedInstance()->setUserId(200000001);
        clearPersistedList();
    }
    ~EmoticonWorld() {
        clearPersistedList();
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
    }

    // A built-in picture for the code in the bundle; its path.
    std::filesystem::path addBundlePicture(const std::string& code) const {
        const auto file = bundle.path() / "emoticons" / (digest(code) + ".gif");
        std::filesystem::create_directories(file.parent_path());
        EXPECT_TRUE(base::AtomicFile::write(file, std::string_view("GIF89a")));
        return file;
    }
    static std::filesystem::path downloadedPath(const std::string& code) {
        return KCMainUser::commonPath() / digest(code);
    }
    static std::filesystem::path extraPath(const std::string& code) {
        return std::filesystem::path(KCDataPersistenceAssistant::bigEmotionPath()) / digest(code);
    }
    static void writeFile(const std::filesystem::path& file, std::string_view bytes = "GIF89a") {
        std::filesystem::create_directories(file.parent_path());
        EXPECT_TRUE(base::AtomicFile::write(file, bytes));
    }

    testsupport::TempDir documents;
    testsupport::TempDir bundle;
};

} // namespace emoticontest
