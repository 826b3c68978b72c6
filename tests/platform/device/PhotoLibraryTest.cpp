// The photo library stand-in: albums from a fixture folder, photos newest first, access and bad album names.

#include "platform/device/PhotoLibrary.h"

#include "platform/device/ImagePicker.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

class PhotoLibraryTest : public ::testing::Test {
protected:
    PhotoLibraryTest() {
        for (const char* file : {"相机胶卷/IMG_0001.JPG", "相机胶卷/IMG_0003.jpg", "相机胶卷/IMG_0002.png",
                                 "相机胶卷/notes.txt", "旅行/beach.webp", "outside.jpg"}) {
            const auto path = dir / file;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path) << file;
        }
        std::filesystem::create_directories(dir / "相机胶卷" / "folder.jpg");
        device::PhotoLibrary::reset();
        device::PhotoLibrary::setRoot(dir.path());
    }
    ~PhotoLibraryTest() override { device::PhotoLibrary::reset(); }

    static std::vector<std::string> names(const std::vector<device::PhotoAsset>& assets) {
        std::vector<std::string> out;
        for (const auto& asset : assets) {
            out.push_back(asset.name);
        }
        return out;
    }
    testsupport::TempDir dir;
};

TEST_F(PhotoLibraryTest, AlbumsHoldTheirPicturesNewestFirst) {
    // The pictures lying in the library's own folder come last, as an album of the folder's name.
    const std::string own = dir.path().filename().string();
    EXPECT_EQ(device::PhotoLibrary::albums(), (std::vector<std::string>{"旅行", "相机胶卷", own}));
    EXPECT_EQ(names(device::PhotoLibrary::assets(own)), std::vector<std::string>{"outside.jpg"});
    const auto roll = device::PhotoLibrary::assets("相机胶卷");
    EXPECT_EQ(names(roll), (std::vector<std::string>{"IMG_0003.jpg", "IMG_0002.png", "IMG_0001.JPG"}));
    const auto bytes = device::PhotoLibrary::data(roll.back());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "相机胶卷/IMG_0001.JPG");
    EXPECT_TRUE(device::PhotoLibrary::log().contains("assets 相机胶卷"));

    // A library pick without a chosen file takes the newest photo of the first album.
    device::ImagePicker::reset();
    const auto picked = device::ImagePicker::pick(device::ImagePickerSource::PhotoLibrary);
    ASSERT_TRUE(picked);
    EXPECT_EQ(std::string(picked->begin(), picked->end()), "旅行/beach.webp");
    EXPECT_FALSE(device::ImagePicker::pick(device::ImagePickerSource::Camera));

    std::filesystem::remove(roll.back().file);
    EXPECT_FALSE(device::PhotoLibrary::data(roll.back())) << "a photo whose file went has no bytes";
}

TEST_F(PhotoLibraryTest, NoAccessNoFolderOrABadAlbumGiveNothing) {
    for (const char* album : {"", "..", ".", "旅行/../相机胶卷", "missing"}) {
        EXPECT_TRUE(device::PhotoLibrary::assets(album).empty()) << album;
    }
    device::PhotoLibrary::setAuthorized(false);
    EXPECT_TRUE(device::PhotoLibrary::albums().empty());
    EXPECT_TRUE(device::PhotoLibrary::assets("旅行").empty());
    device::PhotoLibrary::setAuthorized(true);
    device::PhotoLibrary::setRoot(std::nullopt);
    EXPECT_TRUE(device::PhotoLibrary::albums().empty());
}

TEST_F(PhotoLibraryTest, ASaveKeepsThePictureAsItCameOrSaysWhyNot) {
    const base::Bytes jpeg{0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
    const base::Bytes gif{'G', 'I', 'F', '8', '9', 'a', 0};
    struct Case {
        const char* what;
        base::Bytes bytes;
        bool allowed;
        bool diskFull;
        int error;
        const char* name;
    };
    const Case cases[] = {
        {"a JPEG", jpeg, true, false, 0, "saved-000001.jpg"},
        {"a GIF after it", gif, true, false, 0, "saved-000002.gif"},
        {"no picture", base::Bytes{'h', 'i'}, true, false, device::PhotoLibrary::kWriteFailedError, nullptr},
        {"nothing", base::Bytes(), true, false, device::PhotoLibrary::kWriteFailedError, nullptr},
        {"access refused", jpeg, false, false, device::PhotoLibrary::kAccessRefusedError, nullptr},
        {"the disk is full", jpeg, true, true, device::PhotoLibrary::kDiskFullError, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device::PhotoLibrary::setAuthorized(c.allowed);
        device::PhotoLibrary::setDiskFull(c.diskFull);
        const auto saved = device::PhotoLibrary::saveImageData(c.bytes);
        EXPECT_EQ(saved.error, c.error);
        ASSERT_EQ(saved.asset.has_value(), c.name != nullptr);
        if (c.name) {
            EXPECT_EQ(saved.asset->name, c.name);
            EXPECT_EQ(device::PhotoLibrary::data(*saved.asset), c.bytes);
        }
    }
    device::PhotoLibrary::setAuthorized(true);
    EXPECT_EQ(names(device::PhotoLibrary::assets(device::PhotoLibrary::kSavedPhotosAlbum)),
              (std::vector<std::string>{"saved-000002.gif", "saved-000001.jpg"}))
        << "the newest first";
}

// What a run reads: the variable, else the member's pictures folder as the desktop names it, else ~/Pictures.
TEST(PhotoLibraryFolderTest, TheVariableElseTheMembersPicturesFolder) {
    testsupport::TempDir home;
    const auto config = home / "config";
    std::filesystem::create_directories(config);
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string keptConfig = oldConfig ? oldConfig : "";
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    unsetenv("KELVOR_PHOTO_LIBRARY");
    EXPECT_EQ(device::PhotoLibrary::membersPicturesFolder(), home / "Pictures") << "nothing set up";
    std::ofstream(config / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/图片\"\n";
    EXPECT_EQ(device::PhotoLibrary::membersPicturesFolder(), home / "图片");
    setenv("KELVOR_PHOTO_LIBRARY", (home / "elsewhere").c_str(), 1);
    EXPECT_EQ(device::PhotoLibrary::membersPicturesFolder(), home / "elsewhere");
    unsetenv("KELVOR_PHOTO_LIBRARY");
    setenv("HOME", oldHome.c_str(), 1);
    if (oldConfig) {
        setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

} // namespace
