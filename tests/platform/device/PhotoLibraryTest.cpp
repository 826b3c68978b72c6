// The photo library stand-in: albums from a fixture folder, photos newest first, access and bad album names.

#include "platform/device/PhotoLibrary.h"

#include "platform/device/ImagePicker.h"

#include "platform/base/NotificationCenter.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/ImageProperties.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <future>
#include <optional>
#include <thread>

namespace {

class PhotoLibraryTest : public ::testing::Test {
protected:
    PhotoLibraryTest() {
        // Each file holds its own relative path as text, so a test can tell from the bytes which
        // file was read. The set mixes upper and lower case extensions, a text file that is no
        // picture, and one picture outside any album.
        for (const char* file : {"相机胶卷/IMG_0001.JPG", "相机胶卷/IMG_0003.jpg", "相机胶卷/IMG_0002.png",
                                 "相机胶卷/notes.txt", "旅行/beach.webp", "outside.jpg"}) {
            const auto path = dir / file;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path) << file;
        }
        // A folder with a picture's extension: the listing has to look at the kind of entry, not
        // just at its name.
        std::filesystem::create_directories(dir / "相机胶卷" / "folder.jpg");
        device::PhotoLibrary::reset();
        device::PhotoLibrary::setRoot(dir.path());
    }
    // The body runs before the members are destroyed, so the library drops its root while dir
    // still exists.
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
    // The files were written in the order 0001, 0003, 0002, but the list runs 0003, 0002, 0001:
    // for these pictures without a date, newest follows the number in the name. The text file and
    // the folder are left out.
    EXPECT_EQ(names(roll), (std::vector<std::string>{"IMG_0003.jpg", "IMG_0002.png", "IMG_0001.JPG"}));
    const auto bytes = device::PhotoLibrary::data(roll.back());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "相机胶卷/IMG_0001.JPG");
    EXPECT_TRUE(device::PhotoLibrary::log().contains("assets 相机胶卷"));

    // A library pick without a chosen file takes the newest photo of the first album.
    device::ImagePicker::reset();
    // The first album is 旅行, whose single picture is beach.webp, so its path is the text expected
    // back. The camera has no such fallback: with no file chosen it gives nothing.
    const auto picked = device::ImagePicker::pick(device::ImagePickerSource::PhotoLibrary);
    ASSERT_TRUE(picked);
    EXPECT_EQ(std::string(picked->begin(), picked->end()), "旅行/beach.webp");
    EXPECT_FALSE(device::ImagePicker::pick(device::ImagePickerSource::Camera));

    // The asset in roll stays as it was; its bytes are read from disk at the time of the call, so
    // the loss shows at once.
    std::filesystem::remove(roll.back().file);
    EXPECT_FALSE(device::PhotoLibrary::data(roll.back())) << "a photo whose file went has no bytes";
}

TEST_F(PhotoLibraryTest, NoAccessNoFolderOrABadAlbumGiveNothing) {
    // Several of these would lead to real pictures if joined to the root as paths: "" and "." to
    // the folder with outside.jpg, and 旅行/../相机胶卷 to the full album. An album is a plain name, so
    // all give an empty list.
    for (const char* album : {"", "..", ".", "旅行/../相机胶卷", "missing"}) {
        EXPECT_TRUE(device::PhotoLibrary::assets(album).empty()) << album;
    }
    device::PhotoLibrary::setAuthorized(false);
    EXPECT_TRUE(device::PhotoLibrary::albums().empty());
    EXPECT_TRUE(device::PhotoLibrary::assets("旅行").empty());
    // Access is given back first, so that the empty list below comes from the missing root alone.
    device::PhotoLibrary::setAuthorized(true);
    device::PhotoLibrary::setRoot(std::nullopt);
    EXPECT_TRUE(device::PhotoLibrary::albums().empty());
}

TEST_F(PhotoLibraryTest, ASaveKeepsThePictureAsItCameOrSaysWhyNot) {
    // Only the opening bytes are those of the format; neither array is a whole picture. A save
    // therefore judges by the signature and does not decode the image.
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
    // A null name marks a row that must fail with the given error. The number in the file name
    // runs on across formats, so the GIF saved after the JPEG is 000002 and not a new 000001.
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
        // Both switches are set in each round, so the refusal of one row cannot hide the full disk
        // of the next.
        device::PhotoLibrary::setAuthorized(c.allowed);
        device::PhotoLibrary::setDiskFull(c.diskFull);
        const auto saved = device::PhotoLibrary::saveImageData(c.bytes);
        // Asserted before the branch because one side dereferences the saved asset and the other
        // reads the error.
        ASSERT_EQ(saved.has_value(), c.name != nullptr);
        if (c.name) {
            EXPECT_EQ(saved->name, c.name);
            // Reading back gives the very bytes passed in: the picture is stored without being
            // encoded again.
            EXPECT_EQ(device::PhotoLibrary::data(*saved), c.bytes);
        } else {
            EXPECT_EQ(saved.error().domain(), device::PhotoLibrary::kDomain);
            EXPECT_EQ(saved.error().code(), c.error);
        }
    }
    device::PhotoLibrary::setAuthorized(true);
    // The four failed saves left no file behind. The disk still counts as full here, which does
    // not hinder listing.
    EXPECT_EQ(names(device::PhotoLibrary::assets(device::PhotoLibrary::kSavedPhotosAlbum)),
              (std::vector<std::string>{"saved-000002.gif", "saved-000001.jpg"}))
        << "the newest first";
}

// A JPEG of the size with the EXIF date (local time), orientation and a GPS position.
base::Bytes photoJpeg(int width, int height, const char* taken, int orientation = 1) {
    const auto image = gfx::Image::create(gfx::Bitmap::create(width, height, true));
    // The orientation is written only as a tag; the pixels keep the given width and height. The
    // latitude is the same 39.9 in each picture, which the metadata tests below look for or
    // replace.
    const base::Value properties(base::Dictionary{
        {std::string(gfx::prop::kExifDictionary),
         base::Dictionary{{std::string(gfx::prop::kExifDateTimeOriginal), taken}}},
        {std::string(gfx::prop::kTIFFDictionary),
         base::Dictionary{{std::string(gfx::prop::kTIFFOrientation), orientation}}},
        {std::string(gfx::prop::kGPSDictionary), base::Dictionary{{std::string(gfx::prop::kGPSLatitude), 39.9},
                                                                  {std::string(gfx::prop::kGPSLatitudeRef), "N"}}},
    });
    // The result is dereferenced unchecked, so the helper is only for sizes and properties the
    // encoder accepts.
    return *gfx::ImageEncoder::jpeg(*image, 0.8, properties);
}

// Gives the seconds since 1970 for a local date. std::tm counts years from 1900 and months from 0,
// so 2026, 3 becomes 126, 2. The -1 lets mktime work out daylight saving. The value varies with
// the machine's time zone, just as an EXIF date without a zone does.
double localTime(int year, int month, int day, int hour) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm));
}

class PhotoGroupsTest : public ::testing::Test {
protected:
    PhotoGroupsTest() {
        // The dates rise with the file numbers, so order by date and order by name agree
        // throughout these tests.
        write("Saved Photos/IMG_0001.JPG", photoJpeg(64, 48, "2026:03:01 10:00:00"));
        // The odd one out: upright in its stored pixels but tagged with orientation 6. The
        // metadata test picks this picture to tell stored size from orientation.
        write("Saved Photos/IMG_0002.JPG", photoJpeg(48, 64, "2026:03:02 11:00:00", 6));
        write("Saved Photos/IMG_0003.JPG", photoJpeg(64, 48, "2026:03:03 12:00:00"));
        write("旅行/beach.jpg", photoJpeg(40, 30, "2025:07:01 08:00:00"));
        // An album without pictures still has to appear as a group.
        std::filesystem::create_directories(dir / "空");
        // Lies directly in the root and is what the library group consists of.
        write("loose.jpg", photoJpeg(30, 30, "2024:01:01 00:00:00"));
        device::PhotoLibrary::reset();
        device::PhotoLibrary::setRoot(dir.path());
    }
    ~PhotoGroupsTest() override { device::PhotoLibrary::reset(); }

    // Makes the parent folders on the way and replaces an existing file. Binary mode keeps the
    // JPEG bytes as they are.
    void write(const std::string& name, const base::Bytes& bytes) {
        std::filesystem::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    struct Enumeration {
        std::vector<device::PhotoGroup> groups;
        int error = 0;
        bool onCallingThread = false;
    };
    // Waits for the last call of a background enumeration.
    static Enumeration enumerate(uint32_t mask) {
        // The callbacks run on another thread, so they copy shared pointers and share ownership of
        // the result and the promise instead of pointing into this stack frame.
        auto result = std::make_shared<Enumeration>();
        // An enumeration ends either with a null group or with an error. A promise throws when it
        // is set a second time, so ending twice would not go unnoticed.
        auto done = std::make_shared<std::promise<void>>();
        const auto caller = std::this_thread::get_id();
        device::PhotoLibrary::enumerateGroups(
            mask,
            [=](const device::PhotoGroup* group) {
                // Gathered with |= so that a single call on the caller's thread is remembered,
                // whichever call it was.
                result->onCallingThread |= std::this_thread::get_id() == caller;
                if (group) {
                    result->groups.push_back(*group);
                } else {
                    done->set_value();
                }
            },
            [=](int error) {
                result->error = error;
                done->set_value();
            });
        // Besides waiting, this orders the background writes before the copy below, so the result
        // needs no lock.
        done->get_future().wait();
        return *result;
    }

    // Lists the names and indexes handed out for a range. Unlike the groups, assets are enumerated
    // within the call: the callback may capture locals by reference, and ended can be checked
    // right after it returns. The null asset must come exactly once and last.
    static std::vector<std::pair<std::string, size_t>> indexed(const device::PhotoGroup& group, size_t from,
                                                               size_t count, bool reversed) {
        std::vector<std::pair<std::string, size_t>> out;
        bool ended = false;
        device::PhotoLibrary::enumerateAssets(group, from, count, reversed,
                                              [&](const device::PhotoAsset* asset, size_t index) {
                                                  EXPECT_FALSE(ended) << "nothing after the last call";
                                                  if (asset) {
                                                      out.emplace_back(asset->name, index);
                                                  } else {
                                                      ended = true;
                                                  }
                                              });
        EXPECT_TRUE(ended);
        return out;
    }
    testsupport::TempDir dir;
};

TEST_F(PhotoGroupsTest, GroupsComeByTypeOnABackgroundQueueEndingWithNone) {
    // As the picker asks: the library group by its type, then all the others.
    auto all = enumerate(device::PhotoGroup::kLibrary);
    const auto others = enumerate(device::PhotoGroup::kAll);
    EXPECT_FALSE(all.onCallingThread || others.onCallingThread);
    all.groups.insert(all.groups.end(), others.groups.begin(), others.groups.end());
    std::vector<std::tuple<std::string, uint32_t, bool, size_t>> seen;
    for (const auto& group : all.groups) {
        seen.emplace_back(group.name, group.type, group.editable, device::PhotoLibrary::numberOfAssets(group));
    }
    const std::string own = dir.path().filename().string();
    // The library group counts just the loose picture, not those of the albums. The folder "Saved
    // Photos" appears under the title 相机胶卷 and is the only editable group.
    EXPECT_EQ(seen, (std::vector<std::tuple<std::string, uint32_t, bool, size_t>>{
                        {own, 1, false, 1}, {"相机胶卷", 16, true, 3}, {"旅行", 2, false, 1}, {"空", 2, false, 0}}));

    // Asked for by its type alone, the saved group comes without any other.
    const auto saved = enumerate(device::PhotoGroup::kSavedPhotos);
    ASSERT_EQ(saved.groups.size(), 1u);
    EXPECT_EQ(saved.groups[0], all.groups[1]) << "the same group, the same persistent id";
    EXPECT_EQ(device::PhotoLibrary::groupWithPersistentId(all.groups[0].persistentId), all.groups[0]);
    EXPECT_EQ(device::PhotoLibrary::groupWithPersistentId(all.groups[2].persistentId), all.groups[2]);
    EXPECT_FALSE(device::PhotoLibrary::groupWithPersistentId("nothing"));
    EXPECT_TRUE(device::PhotoLibrary::posterImage(all.groups[1]));
    EXPECT_FALSE(device::PhotoLibrary::posterImage(all.groups[3])) << "an empty album has no poster";

    struct Refusal {
        device::PhotoAuthorization status;
        int error;
    };
    for (const Refusal& refusal :
         {Refusal{device::PhotoAuthorization::Denied, -3311}, Refusal{device::PhotoAuthorization::Restricted, -3312}}) {
        // A refused enumeration ends through the error callback and tells the two statuses apart
        // by code. A save does not: both give the one access error. The status left by the last
        // round is cleared by the fixture's reset.
        device::PhotoLibrary::setAuthorizationStatus(refusal.status);
        const auto refused = enumerate(device::PhotoGroup::kAll);
        EXPECT_EQ(refused.error, refusal.error);
        EXPECT_TRUE(refused.groups.empty());
        const auto saved = device::PhotoLibrary::saveImageData(photoJpeg(8, 8, "2026:01:01 00:00:00"));
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().code(), device::PhotoLibrary::kAccessRefusedError);
    }
}

TEST_F(PhotoGroupsTest, AssetsComeByIndexRangeInEitherOrderWithTheirMetadata) {
    // Uses at, so a missing group throws here instead of being read out of bounds.
    const auto roll = device::PhotoLibrary::groups(device::PhotoGroup::kSavedPhotos).at(0);
    using Indexed = std::vector<std::pair<std::string, size_t>>;
    // Index 0 is the oldest photo, the reverse of what assets() lists. The range is cut first and
    // then turned round: from 1, count 2 covers indexes 1 and 2, handed out as 2, 1.
    EXPECT_EQ(indexed(roll, 1, 2, true), (Indexed{{"IMG_0003.JPG", 2}, {"IMG_0002.JPG", 1}}));
    EXPECT_EQ(indexed(roll, 0, 2, false), (Indexed{{"IMG_0001.JPG", 0}, {"IMG_0002.JPG", 1}}));
    EXPECT_EQ(indexed(roll, 2, 60, true), (Indexed{{"IMG_0003.JPG", 2}})) << "cut to the group's end";
    EXPECT_EQ(indexed(roll, 5, 60, true), Indexed{}) << "past the end: only the last call";

    device::PhotoAsset turned;
    device::PhotoLibrary::enumerateAssets(roll, 1, 1, false, [&](const device::PhotoAsset* asset, size_t) {
        // The closing call passes null; without this check it would be dereferenced.
        if (asset) {
            turned = *asset;
        }
    });
    // The tag turns the picture to Right, but the size stays 48 by 64 and is not swapped to 64 by
    // 48.
    EXPECT_EQ(device::PhotoLibrary::dimensions(turned), (gfx::Size{48, 64})) << "stored pixels";
    EXPECT_EQ(device::PhotoLibrary::orientation(turned), gfx::ImageOrientation::Right);
    EXPECT_EQ(device::PhotoLibrary::date(turned), localTime(2026, 3, 2, 11));
    const base::Dictionary metadata = device::PhotoLibrary::metadata(turned);
    EXPECT_EQ(metadata.find(gfx::prop::kGPSDictionary).find(gfx::prop::kGPSLatitude).asDouble(), 39.9);
    // No sidecar exists yet. The same key appears further down once one has been written beside
    // the photo.
    EXPECT_FALSE(metadata.contains("AdjustmentXMP"));
    const auto thumbnail = device::PhotoLibrary::thumbnail(turned);
    ASSERT_TRUE(thumbnail);
    // The thumbnail is a square on the shorter side: from 48 by 64 it is 48 by 48.
    EXPECT_EQ(thumbnail->size(), (gfx::Size{48, 48})) << "a small photo is not enlarged";
    EXPECT_EQ(device::PhotoLibrary::readBytes(turned, 0, 3), (base::Bytes{0xFF, 0xD8, 0xFF}));
    // Ten bytes are asked for two before the end, and the read is cut to those two.
    EXPECT_EQ(device::PhotoLibrary::readBytes(turned, device::PhotoLibrary::size(turned) - 2, 10).size(), 2u);

    // The URL stays the photo's and finds it again; once the file went it finds nothing.
    const std::string url = device::PhotoLibrary::url(turned);
    EXPECT_TRUE(url.starts_with("assets-library://asset/asset.JPG?id=")) << url;
    EXPECT_TRUE(url.ends_with("&ext=JPG")) << url;
    EXPECT_EQ(device::PhotoLibrary::assetForURL(url), turned);
    EXPECT_EQ(device::PhotoLibrary::url(*device::PhotoLibrary::assetForURL(url)), url);
    // An asset put together by hand works too, and a different file gives a different URL.
    EXPECT_NE(device::PhotoLibrary::url(device::PhotoAsset{"x", "IMG_0001.JPG", dir / "Saved Photos/IMG_0001.JPG"}),
              url);

    // An edit made in place: its sidecar text and its rendition.
    write("Saved Photos/.IMG_0002.JPG.xmp", base::Bytes{'<', 'x', '/', '>'});
    write("Saved Photos/.IMG_0002.JPG.edited.jpg", photoJpeg(20, 10, "2026:03:02 11:00:00"));
    EXPECT_EQ(device::PhotoLibrary::metadata(turned).find("AdjustmentXMP").asString(), "<x/>");
    // The rendition is 20 by 10 while the original is 48 by 64, so the size shows which of the two
    // was read.
    EXPECT_EQ(device::PhotoLibrary::fullScreenImage(turned)->size(), (gfx::Size{20, 10}));
    EXPECT_EQ(device::PhotoLibrary::numberOfAssets(roll), 3u) << "sidecars are no photos";

    // Only the original goes; its sidecars stay. They do not keep the photo alive: each query
    // answers with an empty value, and even the sidecar's text is no longer reported.
    std::filesystem::remove(turned.file);
    EXPECT_FALSE(device::PhotoLibrary::assetForURL(url));
    EXPECT_TRUE(device::PhotoLibrary::metadata(turned).empty());
    EXPECT_TRUE(device::PhotoLibrary::readBytes(turned, 0, 3).empty());
    EXPECT_EQ(device::PhotoLibrary::dimensions(turned), gfx::Size{});
}

TEST_F(PhotoGroupsTest, ASaveBecomesTheNewestAssetAndIsAnnouncedOffTheCallingThread) {
    // Shared with the observer because the notification comes on another thread. The promise
    // carries that thread's id back to the test and accepts just one announcement.
    auto heard = std::make_shared<std::promise<std::thread::id>>();
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        device::PhotoLibrary::kLibraryChangedNotification,
        [heard](const base::Notification&) { heard->set_value(std::this_thread::get_id()); });
    const base::Value gps(base::Dictionary{
        {std::string(gfx::prop::kGPSDictionary), base::Dictionary{{std::string(gfx::prop::kGPSLatitude), 31.2},
                                                                  {std::string(gfx::prop::kGPSLatitudeRef), "N"}}}});
    // The picture itself says 39.9 and the metadata passed along says 31.2, so the latitude read
    // back at the end shows which one was kept.
    const auto saved = device::PhotoLibrary::saveImageData(photoJpeg(16, 16, "2026:04:01 09:00:00"), gps);
    ASSERT_TRUE(saved);
    // The get blocks until the announcement has been made; if none came, the test would hang here
    // instead of failing.
    EXPECT_NE(heard->get_future().get(), std::this_thread::get_id());

    // The group is fetched after the save, and the count rises from three to four.
    const auto roll = device::PhotoLibrary::groups(device::PhotoGroup::kSavedPhotos).at(0);
    EXPECT_EQ(device::PhotoLibrary::numberOfAssets(roll), 4u);
    std::optional<device::PhotoAsset> enumerated;
    // Indexes run from the oldest, so the new fourth photo sits at index 3.
    device::PhotoLibrary::enumerateAssets(roll, 3, 1, true, [&](const device::PhotoAsset* asset, size_t) {
        if (asset) {
            enumerated = *asset;
        }
    });
    ASSERT_TRUE(enumerated);
    const std::string newest = device::PhotoLibrary::url(*enumerated);
    EXPECT_EQ(newest, device::PhotoLibrary::url(*saved));
    const auto found = device::PhotoLibrary::assetForURL(newest);
    ASSERT_TRUE(found);
    // The group's title differs from its folder, yet the photo is one photo whichever way it was reached.
    EXPECT_EQ(*enumerated, *saved);
    EXPECT_EQ(*found, *saved);
    // This listing runs newest first, so the same photo is at 0 here and at 3 in the enumeration.
    EXPECT_EQ(device::PhotoLibrary::assets(device::PhotoLibrary::kSavedPhotosAlbum).at(0), *saved);
    EXPECT_EQ(
        device::PhotoLibrary::metadata(*found).find(gfx::prop::kGPSDictionary).find(gfx::prop::kGPSLatitude).asDouble(),
        31.2)
        << "the metadata given replaces the picture's own";
}

// What a run reads: the variable, else the member's pictures folder as the desktop names it, else ~/Pictures.
TEST(PhotoLibraryFolderTest, TheVariableElseTheMembersPicturesFolder) {
    testsupport::TempDir home;
    const auto config = home / "config";
    std::filesystem::create_directories(config);
    // The texts are copied before setenv is called, since changing the environment may invalidate
    // what getenv returned. Of oldConfig only its being null is used afterwards, to choose between
    // restoring and unsetting.
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string keptConfig = oldConfig ? oldConfig : "";
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // This variable comes before the other sources, so it has to be out of the way for the two
    // fallbacks to show.
    unsetenv("KELVOR_PHOTO_LIBRARY");
    EXPECT_EQ(device::PhotoLibrary::membersPicturesFolder(), home / "Pictures") << "nothing set up";
    // The $HOME is written to the file literally; the library puts the home folder in when it
    // reads the line.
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

// The desktop's file of named folders as its own script reads it: the last line for pictures, "$HOME/..." or an
// absolute path, else the variable, else ~/Pictures; the home folder itself means none is set up.
TEST(PhotoLibraryFolderTest, TheDesktopsFileOfNamedFolders) {
    struct Case {
        const char* name;
        std::optional<std::string> file;     // user-dirs.dirs, when there is one
        std::optional<std::string> variable; // XDG_PICTURES_DIR
        bool configHomeSet;                  // else the file is read from ~/.config
        std::string expected;                // below the home folder, unless absolute
    };
    // Some rows sit on a boundary. In the last-line row, a commented line is ignored and an
    // indented one counts, so b beats a. "$HOMEWORK/x" begins with the same letters as $HOME but
    // is not followed by a slash, so it is not expanded. A line for another folder leaves the
    // variable in force, while a pictures line overrides it.
    const Case cases[] = {
        {"no file", std::nullopt, std::nullopt, true, "Pictures"},
        {"below home", "XDG_PICTURES_DIR=\"$HOME/图片\"\n", std::nullopt, true, "图片"},
        {"absolute", "XDG_PICTURES_DIR=\"/srv/photos\"\n", std::nullopt, true, "/srv/photos"},
        {"unquoted", "XDG_PICTURES_DIR=$HOME/Fotos\n", std::nullopt, true, "Fotos"},
        {"comments, other folders, the last line counts",
         "# XDG_PICTURES_DIR=\"$HOME/no\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/a\"\n"
         "  XDG_PICTURES_DIR=\"$HOME/b\"\n",
         std::nullopt, true, "b"},
        {"the home folder itself", "XDG_PICTURES_DIR=\"$HOME/\"\n", std::nullopt, true, "Pictures"},
        {"another variable's name is no home", "XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n", std::nullopt, true, "Pictures"},
        {"a relative path is not read", "XDG_PICTURES_DIR=\"photos\"\n", std::nullopt, true, "Pictures"},
        {"the variable without a line", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "/from/variable", true, "/from/variable"},
        {"the file's line over the variable", "XDG_PICTURES_DIR=\"$HOME/c\"\n", "/from/variable", true, "c"},
        {"~/.config without XDG_CONFIG_HOME", "XDG_PICTURES_DIR=\"$HOME/d\"\n", std::nullopt, false, "d"},
    };
    // An optional keeps a variable that was unset apart from one that was set to an empty text, so
    // each can be put back as it was.
    const auto keep = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto restore = [](const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    };
    const auto oldHome = keep("HOME"), oldConfig = keep("XDG_CONFIG_HOME"), oldPictures = keep("XDG_PICTURES_DIR"),
               oldLibrary = keep("KELVOR_PHOTO_LIBRARY");
    // Left set, it would decide the answer in every row.
    unsetenv("KELVOR_PHOTO_LIBRARY");
    for (const Case& c : cases) {
        // A new home for each row, so no user-dirs.dirs from an earlier row can be found.
        testsupport::TempDir home;
        const auto config = c.configHomeSet ? home / "config" : home / ".config";
        std::filesystem::create_directories(config);
        if (c.file) {
            std::ofstream(config / "user-dirs.dirs") << *c.file;
        }
        setenv("HOME", home.path().c_str(), 1);
        if (c.configHomeSet) {
            setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        } else {
            // Without the variable, the reader has to find .config below the home folder by
            // itself.
            unsetenv("XDG_CONFIG_HOME");
        }
        // The restoring helper doubles as the setter here: a row without a value unsets the
        // variable, which also clears the one left by an earlier row.
        restore("XDG_PICTURES_DIR", c.variable);
        const std::filesystem::path expected =
            c.expected.starts_with('/') ? std::filesystem::path(c.expected) : home / c.expected;
        // EXPECT lets the loop go on after a failed row, so the restoring below is still reached.
        EXPECT_EQ(device::PhotoLibrary::membersPicturesFolder(), expected) << c.name;
    }
    restore("HOME", oldHome);
    restore("XDG_CONFIG_HOME", oldConfig);
    restore("XDG_PICTURES_DIR", oldPictures);
    restore("KELVOR_PHOTO_LIBRARY", oldLibrary);
}

} // namespace
