/*
 * Drives the skin manager from its text parsers up to whole skin changes seen by windows, views
 * and observers. Most cases use SkinFixture, which writes two tiny skins to a temporary folder;
 * the last ones read the skins in resources/ and compare them with each other. The manager is a
 * shared instance that reads the night flag and the tables when it is created, so a case prepares
 * files and flag first and calls sharedInstance() afterwards. A change of skin takes effect only
 * after a delay, which the run loop has to pass; a reset to light acts at once. Restarting the
 * manager within a case separates what one instance caches from what is handed on to the next.
 */
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/KLPropertyList.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileManager.h"
#include "platform/base/Lifecycle.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/HUD.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include "tests/support/ClientReset.h"
#include "tests/support/RunLoopFixture.h"
#include "tests/support/Settle.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using SkinFollowUp = KCResChangeSkinProtocol::SkinFollowUp;

// The layout is 0xAARRGGBB, fully opaque, so a pixel read back from a decoded file can be compared
// with the constant directly.
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;

// Writes a square picture of one colour; side counts pixels, so a @2x file of 8 is 4 points wide.
// An ASSERT_ returns from this helper only, not from its caller. When the fixture's constructor is
// the caller, GoogleTest sees the recorded fatal failure and skips the test body.
void writePng(const std::filesystem::path& file, int side, uint32_t argb) {
    auto bitmap = gfx::Bitmap::create(side, side, true);
    std::fill(bitmap->pixels(), bitmap->pixels() + side * side, argb);
    const auto png = gfx::ImageEncoder::png(*gfx::Image::create(bitmap));
    ASSERT_TRUE(png);
    ASSERT_TRUE(base::FileManager::createDirectories(file.parent_path()));
    ASSERT_TRUE(base::AtomicFile::write(file, *png));
}

void writePlist(const std::filesystem::path& file, const base::Value& value) {
    ASSERT_TRUE(base::FileManager::createDirectories(file.parent_path()));
    ASSERT_TRUE(base::AtomicFile::write(file, *KLPropertyList::write(value)));
}

base::Value entry(std::initializer_list<base::Dictionary::Entry> fields) {
    return base::Value(base::Dictionary(fields));
}

// The pictures here are of one colour, so a single pixel tells which file was read. Null gives 0,
// which equals none of the three colours, so a missing image fails the comparison instead of
// crashing.
uint32_t pixelOf(const gfx::ImagePtr& image) {
    return image ? image->bitmap()->pixel(0, 0) : 0;
}

// An application bundle of two small skins: "title" and "plain" differ between them, "icon" is red in light
// and blue in night, "only_main" is an image of the bundle itself.
class SkinFixture : public testsupport::RunLoopFixture {
protected:
    SkinFixture() {
        // No manager is created in this constructor. Each test can still rewrite files or set the
        // night flag before its first manager() call, which is when they are read.
        gfx::Screen::reset();
        KCResManager::setNightModeSource(nullptr);
        const auto root = dir.path();
        // The sizes come once as text ("15") and once as a number (13), and the colours in decimal
        // and in hexadecimal, so the lookups have to cope with each form.
        writePlist(root / "skintype_light.bundle" / "color_font.plist",
                   entry({{"title", entry({{"name", "Helvetica"},
                                           {"size", "15"},
                                           {"rgb", "255,255,255"},
                                           {"shadow_rgb", "0,0,0,0.5"},
                                           {"shadow", "0,-1"}})},
                          {"plain", entry({{"size", 13}, {"rgb", "FF8800"}})},
                          {"bg", entry({{"rgb", "0x102030"}})}}));
        // The night "title" leaves out both shadow fields on purpose: a shadow still answered
        // after a change could only come from the light table.
        writePlist(root / "skintype_night.bundle" / "color_font.plist",
                   entry({{"title", entry({{"name", "Helvetica"}, {"size", "17"}, {"rgb", "120,120,120"}})},
                          {"plain", entry({{"size", 13}, {"rgb", "336699"}})},
                          {"bg", entry({{"rgb", "0x000000"}})}}));
        writePng(root / "skintype_light.bundle" / "icon.png", 4, kRed);
        writePng(root / "skintype_night.bundle" / "icon.png", 4, kBlue);
        writePng(root / "only_main.png", 4, kGreen);
        // Two levels, a group and a list inside it, which stringArrayForKey addresses as
        // "RecordModule-RecordVoiceAniImages".
        writePlist(root / "Animation.plist",
                   entry({{"RecordModule",
                           entry({{"RecordVoiceAniImages", base::Value(base::Array{"rec_1", "rec_2", "rec_3"})}})}}));
        KLBundle::setResourcePath(root);

        // Made key and visible before the manager exists, so a test can check that the manager's
        // overlay window does not take the key status away.
        mainWindow = ui::Window::create();
        mainWindow->setBackgroundColor(gfx::Color::whiteColor());
        mainWindow->makeKeyAndVisible();
    }
    ~SkinFixture() override {
        // The body runs before dir is deleted, so the resource path leaves the temporary folder in
        // time. The screen is reset because one test sets it to scale 1.
        KCResManager::setNightModeSource(nullptr);
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
        gfx::Screen::reset();
    }

    std::shared_ptr<KCResManager> manager() { return KCResManager::sharedInstance(); }

    // Changes the skin and lets the delayed restyling run.
    void changeSkin(int32_t type) {
        manager()->changeSkinWithType(type);
        // The extra 0.01 carries the loop past the moment the restyling is due, instead of
        // stopping exactly on it.
        advanceBy(KCResManager::kSkinChangeDelay + 0.01);
    }

    testsupport::TempDir dir;
    std::shared_ptr<ui::Window> mainWindow;
};

// --- Observers of every kind the client registers.

class Recorder : public KCResChangeSkinProtocol {
public:
    // Only a reference to the log is kept, so the log has to outlive the recorder; the tests
    // declare it first.
    Recorder(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    void changeSkinAction(KCResManager& manager) override {
        log_.push_back(name_);
        // Reading a colour during the call shows which table is loaded at that moment: observers
        // must be called after the tables are switched, not before.
        seenColor = manager.colorForKey("plain");
        if (then) {
            then();
        }
    }
    std::optional<gfx::Color> seenColor;
    // Runs inside the manager's round of calls, which lets a test add, remove or free observers
    // while the manager is still going through them.
    std::function<void()> then;

private:
    std::vector<std::string>& log_;
    std::string name_;
};

class SkinnedView : public ui::View, public KCResChangeSkinProtocol {
public:
    void changeSkinAction(KCResManager& manager) override { setBackgroundColor(manager.colorForKey("bg")); }
    // Asks the manager for a layout pass after changeSkinAction; the layouts counter shows whether
    // it came.
    SkinFollowUp skinFollowUp() const override { return SkinFollowUp::Layout; }
    void layoutSubviews() override { ++layouts; }
    int layouts = 0;
};

class SkinnedScreen : public ui::ViewController, public KCResChangeSkinProtocol {
public:
    void changeSkinAction(KCResManager& manager) override { restyled = manager.colorForKey("bg"); }
    // Asks the manager to call viewWillAppear after the restyling. The recorded flags show both
    // how often that happened and whether it was animated.
    SkinFollowUp skinFollowUp() const override { return SkinFollowUp::Reappear; }
    void viewWillAppear(bool animated) override {
        ui::ViewController::viewWillAppear(animated);
        appearances.push_back(animated);
    }
    std::optional<gfx::Color> restyled;
    std::vector<bool> appearances;
};

// ---------------------------------------------------------------------------------------------------------

TEST(KCResManagerColorText, ColourTextTable) {
    struct Case {
        const char* text;
        std::optional<gfx::Color> expected;
    };
    const gfx::Color orange = gfx::Color::rgba(1.0, 0x88 / 255.0, 0);
    // A text with commas is split into decimal parts, and only three or four parts count. Spaces
    // around a part are dropped: 51/255 = 0.2, 102/255 = 0.4, 153/255 = 0.6. An alpha of zero or
    // below gives the clear colour whatever the other parts say. Without a comma the text is read
    // as hexadecimal and the low 24 bits are kept, so 0x12FF8800 becomes FF8800. Text with no
    // leading hex digit, such as "#FF8800" or "", reads as 0 and gives black, not an empty result.
    const Case cases[] = {
        {"255,255,255", gfx::Color::rgba(1, 1, 1, 1)},
        {"0,0,0,0", gfx::Color::clearColor()},
        {"10,20,30,-1", gfx::Color::clearColor()},
        {"0,0,0,0.5", gfx::Color::rgba(0, 0, 0, 0.5)},
        {"51, 102 ,153", gfx::Color::rgba(0.2, 0.4, 0.6)},
        {"FF8800", orange},
        {"0xFF8800", orange},
        {"0XFF8800", orange},
        {"ff8800", orange},
        {"0x12FF8800", orange}, // higher bits are ignored
        {"FF8800zz", orange},   // reading stops at the first other character
        {"#FF8800", gfx::Color::rgba(0, 0, 0)},
        {"", gfx::Color::rgba(0, 0, 0)},
        {"1,2", std::nullopt},
        {"1,2,3,0.5,9", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto color = KCResManager::colorFromText(c.text);
        // Stops the test at the first mismatch, because the comparisons below dereference expected
        // whenever a colour came back.
        ASSERT_EQ(color.has_value(), c.expected.has_value());
        if (color) {
            EXPECT_NEAR(color->r(), c.expected->r(), 1e-6);
            EXPECT_NEAR(color->g(), c.expected->g(), 1e-6);
            EXPECT_NEAR(color->b(), c.expected->b(), 1e-6);
            EXPECT_NEAR(color->a(), c.expected->a(), 1e-6);
        }
    }
}

TEST_F(SkinFixture, LookupsReadTheCurrentSkinTable) {
    const auto skin = manager();
    EXPECT_EQ(skin->skinType(), KCResManager::kSkinTypeLight);

    const auto title = skin->fontForKey("title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->fontName(), "Helvetica");
    EXPECT_EQ(title->pointSize(), 15);
    // Without a name: the system font, or the bold one for boldFontForKey.
    EXPECT_EQ(skin->fontForKey("plain"), gfx::Font::systemFont(13));
    EXPECT_EQ(skin->boldFontForKey("plain"), gfx::Font::boldSystemFont(13));
    // A font name in the table wins over the request for bold; only entries without a name get the
    // bold system font.
    EXPECT_EQ(skin->boldFontForKey("title")->fontName(), "Helvetica");
    EXPECT_FALSE(skin->fontForKey("missing"));

    EXPECT_EQ(skin->colorForKey("title"), gfx::Color::rgba(1, 1, 1));
    EXPECT_EQ(skin->shadowColorForKey("title"), gfx::Color::rgba(0, 0, 0, 0.5));
    EXPECT_FALSE(skin->shadowColorForKey("plain"));
    EXPECT_FALSE(skin->colorForKey("missing"));
    EXPECT_EQ(skin->colorStringForKey("plain"), "FF8800");
    EXPECT_EQ(skin->shadowOffSetForKey("title"), gfx::Size(0, -1));
    // A missing offset is a zero size, whereas a missing colour or font is an empty optional.
    EXPECT_EQ(skin->shadowOffSetForKey("plain"), gfx::Size());

    // The type argument is not consulted.
    EXPECT_EQ(skin->colorForKey("plain", KCResManager::kSkinTypeNight), skin->colorForKey("plain"));
    // Even a number that belongs to no skin gives the same font, since the answer comes from the
    // table currently loaded.
    EXPECT_EQ(skin->fontForKey("title", 7), title);
    EXPECT_EQ(skin->shadowOffSetForKey("title", KCResManager::kSkinTypeNight), gfx::Size(0, -1));

    // What was looked up in the light table is not what the night table answers.
    changeSkin(KCResManager::kSkinTypeNight);
    // The same keys were looked up in the light skin just before, so a font kept across the change
    // would still show 15 here.
    EXPECT_EQ(skin->fontForKey("title")->pointSize(), 17);
    EXPECT_EQ(skin->boldFontForKey("title")->pointSize(), 17);
    EXPECT_EQ(skin->colorForKey("title"), KCResManager::colorFromText("120,120,120"));
    EXPECT_FALSE(skin->shadowColorForKey("title"));
    EXPECT_EQ(skin->shadowOffSetForKey("title"), gfx::Size());
    EXPECT_EQ(skin->colorForKey("plain"), KCResManager::colorFromText("336699"));
    // Here the field is named by the caller. Type 0 is the one readSkinResouresByType reads as
    // light, yet the night colour is returned.
    EXPECT_EQ(skin->colorForFontKey("plain", "rgb", 0), KCResManager::colorFromText("336699"));
}

TEST_F(SkinFixture, ShadowOffsetNeedsExactlyTwoParts) {
    // Replaces the fixture's table before the first manager() call; a manager that already existed
    // would have read the earlier one.
    writePlist(dir / "skintype_light.bundle" / "color_font.plist", entry({{"one", entry({{"shadow", "3"}})},
                                                                          {"three", entry({{"shadow", "1,2,3"}})},
                                                                          {"two", entry({{"shadow", "1.5, 2"}})}}));
    const auto skin = manager();
    EXPECT_EQ(skin->shadowOffSetForKey("one"), gfx::Size());
    EXPECT_EQ(skin->shadowOffSetForKey("three"), gfx::Size());
    // Fractions are accepted, and so is a space after the comma.
    EXPECT_EQ(skin->shadowOffSetForKey("two"), gfx::Size(1.5, 2));
}

TEST_F(SkinFixture, ImagesComeFromTheSkinThenTheBundleAndAreCachedPerSkin) {
    const auto skin = manager();
    EXPECT_EQ(pixelOf(skin->imageForKey("icon")), kRed);
    EXPECT_EQ(skin->imageForKey("icon"), skin->imageForKey("icon"));

    // Only in the application bundle: found and cached (it survives the file going away).
    const auto mainOnly = skin->imageForKey("only_main");
    EXPECT_EQ(pixelOf(mainOnly), kGreen);
    // With the file gone, only the cache can still answer, so the same pointer below proves that
    // images found in the bundle are cached as well.
    std::filesystem::remove(dir / "only_main.png");
    EXPECT_EQ(skin->imageForKey("only_main"), mainOnly);

    // A miss is not cached.
    EXPECT_EQ(skin->imageForKey("late"), nullptr);
    // Had the miss above been remembered, this new file would stay invisible until the next change
    // of skin.
    writePng(dir / "skintype_light.bundle" / "late.png", 2, kGreen);
    EXPECT_EQ(pixelOf(skin->imageForKey("late")), kGreen);

    EXPECT_EQ(skin->imageForKey(""), nullptr);
    EXPECT_EQ(skin->imageForKey("../only_main"), nullptr);

    // After a change the cache is empty: the night file is read, and the removed one is gone.
    changeSkin(KCResManager::kSkinTypeNight);
    EXPECT_EQ(pixelOf(skin->imageForKey("icon")), kBlue);
    // This key was answered from the cache a moment ago. Null now means that the change emptied
    // the cache and the lookup went back to the deleted file.
    EXPECT_EQ(skin->imageForKey("only_main"), nullptr);
}

TEST_F(SkinFixture, LargePicturesAreNotKeptAndAMemoryWarningEmptiesTheCache) {
    writePng(dir / "skintype_light.bundle" / "slide.png", 300, kGreen); // 360,000 bytes of pixels
    const auto skin = manager();
    // The image returned is a temporary that dies at the end of the statement, so the weak pointer
    // stays valid only if the manager itself keeps the picture. That is how these tests look into
    // the cache.
    const std::weak_ptr<const gfx::Image> slide = skin->imageForKey("slide");
    EXPECT_TRUE(slide.expired());
    EXPECT_EQ(pixelOf(skin->imageForKey("slide")), kGreen); // read again when asked again

    const std::weak_ptr<const gfx::Image> icon = skin->imageForKey("icon");
    EXPECT_FALSE(icon.expired()); // small pictures are kept
    // The cache is checked on the next line without running the loop, so the manager has to empty
    // it while the notification is being posted.
    base::NotificationCenter::defaultCenter().post(base::kApplicationDidReceiveMemoryWarningNotification);
    EXPECT_TRUE(icon.expired());
    EXPECT_EQ(pixelOf(skin->imageForKey("icon")), kRed);
}

// Past its bound the cache lets go of the pictures no view holds, the longest unused first; one a view holds
// stays, since dropping it would only read it a second time.
TEST_F(SkinFixture, PastItsBoundTheCacheLetsGoOfUnheldPicturesLongestUnusedFirst) {
    // One picture takes 240 * 240 * 4 = 230,400 bytes. Thirteen make 2,995,200 and fourteen
    // 3,225,600, so the bound lies between those two sums, and another bound would need another
    // side or count.
    constexpr int kSide = 240; // 230,400 bytes of pixels each: thirteen fit the bound, fourteen do not
    for (int i = 0; i < 16; ++i) {
        writePng(dir / "skintype_light.bundle" / ("p" + std::to_string(i) + ".png"), kSide, kRed);
    }
    const auto skin = manager();
    std::vector<std::weak_ptr<const gfx::Image>> asked;
    // The only picture with a strong reference outside the cache. It is also the oldest, so it
    // would be the first to go if being held did not protect it.
    const gfx::ImagePtr held = skin->imageForKey("p0");
    asked.emplace_back(held);
    for (int i = 1; i < 13; ++i) {
        asked.emplace_back(skin->imageForKey("p" + std::to_string(i)));
    }
    EXPECT_EQ(skin->imageCacheBytes(), size_t(13) * kSide * kSide * 4);
    (void)skin->imageForKey("p1"); // used again: no longer the longest unused
    // Each of these three goes one picture past the bound and pushes one out. In order of last use
    // the candidates are p0, p2, p3, p4 and so on, because p1 was just used again. p0 is held and
    // is passed over, so p2, p3 and p4 go and thirteen remain.
    for (int i = 13; i < 16; ++i) {
        asked.emplace_back(skin->imageForKey("p" + std::to_string(i)));
    }
    EXPECT_LE(skin->imageCacheBytes(), KCResManager::kImageCacheBytes);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(asked[size_t(i)].expired(), i >= 2 && i <= 4) << "p" << i;
    }
    EXPECT_EQ(skin->imageForKey("p0"), held);
    EXPECT_EQ(pixelOf(skin->imageForKey("p2")), kRed) << "read again when asked again";
}

// A restart in the same process (a test's reset) hands the kept pictures on: the next manager takes one only
// while its file is unchanged, and what is handed on is bounded, the pictures of the oldest restarts going first.
TEST_F(SkinFixture, KeptPicturesOutliveARestartOnlyWhileTheirFilesAreUnchanged) {
    // Both are held until the end of the test, so a picture decoded later cannot land at the same
    // address and pass for the same object.
    const gfx::ImagePtr icon = manager()->imageForKey("icon");
    const gfx::ImagePtr mainOnly = manager()->imageForKey("only_main");
    testsupport::restart<KCResManager>();
    EXPECT_EQ(manager()->imageForKey("icon"), icon) << "not decoded again";
    EXPECT_EQ(manager()->imageForKey("only_main"), mainOnly);

    // Written again, even with the same pixels, or changed: read again, by the next manager, not this one.
    writePng(dir / "skintype_light.bundle" / "icon.png", 4, kRed);
    writePng(dir / "only_main.png", 4, kBlue);
    // A running manager answers from its own cache without looking at the file again; only the
    // handover to the next manager compares the files.
    EXPECT_EQ(manager()->imageForKey("only_main"), mainOnly);
    testsupport::restart<KCResManager>();
    const gfx::ImagePtr again = manager()->imageForKey("icon");
    // The pixels are the same red as before, so the pointer is what shows that the rewritten file
    // was decoded again.
    EXPECT_NE(again, icon);
    EXPECT_EQ(pixelOf(again), kRed);
    EXPECT_EQ(pixelOf(manager()->imageForKey("only_main")), kBlue);

    // The night skin's file is another file.
    testsupport::restart<KCResManager>();
    // Set after the restart and before the next manager() call, because the flag is read at
    // creation. It stays on, which is why the rounds below write into the night bundle.
    KCResManager::setNightModeSource([] { return true; });
    EXPECT_EQ(pixelOf(manager()->imageForKey("icon")), kBlue);

    // Three restarts of a nearly full cache each: past the bound, pictures of the first one go, and only those.
    constexpr int kSide = 240;
    // Twelve pictures of 230,400 bytes make 2,764,800 a round, which fits one manager's cache, so
    // nothing is pushed out within a round. The three rounds together come to 8,294,400 bytes,
    // more than may be handed on.
    std::vector<std::vector<std::weak_ptr<const gfx::Image>>> restarts(3);
    for (size_t round = 0; round < restarts.size(); ++round) {
        // Each round starts with a restart, which hands on the pictures of the round before; the
        // restart after the loop does the same for the third round.
        testsupport::restart<KCResManager>();
        for (int i = 0; i < 12; ++i) {
            const std::string key = "r" + std::to_string(round) + "_" + std::to_string(i);
            writePng(dir / "skintype_night.bundle" / (key + ".png"), kSide, kGreen);
            restarts[round].emplace_back(manager()->imageForKey(key));
        }
    }
    testsupport::restart<KCResManager>();
    size_t kept = 0;
    for (size_t round = 0; round < restarts.size(); ++round) {
        for (const auto& picture : restarts[round]) {
            // Pictures of the second and third rounds must all be alive. Those of the first may or
            // may not be, as only the total is bounded.
            EXPECT_TRUE(round == 0 || !picture.expired()) << "restart " << round;
            kept += picture.expired() ? 0 : size_t(kSide) * kSide * 4;
        }
    }
    // Less than all 36 pictures, so at least one was dropped; together with the check in the loop,
    // it can only be one of the first round.
    EXPECT_LT(kept, size_t(36) * kSide * kSide * 4);
    EXPECT_LE(kept, KCResManager::kKeptAcrossRestartsBytes);
}

TEST_F(SkinFixture, DoubleSizeFilesArePreferredOnARetinaScreen) {
    writePng(dir / "skintype_light.bundle" / "sharp.png", 4, kRed);
    writePng(dir / "skintype_light.bundle" / "sharp@2x.png", 8, kBlue);
    writePng(dir / "skintype_light.bundle" / "doubleonly@2x.png", 8, kBlue);
    // The fixture resets the screen to its default, which counts as a Retina one here. The blue
    // file is 8 pixels wide and at scale 2 measures 4 points, the same as the red one at scale 1.
    const auto sharp = manager()->imageForKey("sharp");
    EXPECT_EQ(pixelOf(sharp), kBlue);
    EXPECT_EQ(sharp->scale(), 2.0);
    EXPECT_EQ(sharp->size(), gfx::Size(4, 4));
    EXPECT_EQ(manager()->imageForKey("doubleonly")->size(), gfx::Size(4, 4));

    testsupport::restart<KCResManager>();
    // Set after the restart, so the new manager looks "sharp" up for a scale of 1 and takes the
    // plain file, although the @2x picture was in use just before.
    gfx::Screen::setMain(gfx::Screen::kDefaultSize, 1.0);
    EXPECT_EQ(pixelOf(manager()->imageForKey("sharp")), kRed);
}

// A screen's large picture decoded ahead on a worker serves the first read of the file it was decoded from. The
// files change after the read-ahead, so that each read shows which picture it got.
TEST_F(SkinFixture, APictureReadAheadServesTheFirstReadOfItsOwnFileOnly) {
    const auto light = dir / "skintype_light.bundle" / "slide@2x.png";
    writePng(light, 300, kGreen);
    // Called before this test has created a manager: reading ahead is static and does not need
    // one.
    KCResManager::readAhead("slide");
    KCResManager::readAhead("slide"); // asked twice: decoded once, served once
    KCResManager::readAhead("nothing_of_that_name");
    // Waits until the worker has decoded the green file. Without it the red one written next might
    // be decoded instead, and the colours would no longer tell the two sources apart.
    testsupport::settleThreads();
    writePng(light, 300, kRed);

    // The night skin reads a file of its own.
    writePng(dir / "skintype_night.bundle" / "slide@2x.png", 300, kBlue);
    KCResManager::setNightModeSource([] { return true; });
    // The manager was created at night and looks for a different path, so the waiting light
    // picture is neither served nor used up.
    EXPECT_EQ(pixelOf(manager()->imageForKey("slide")), kBlue);

    // The picture read ahead belongs to no manager and waits through the restart; the light
    // manager created next is the one to take it.
    testsupport::restart<KCResManager>();
    KCResManager::setNightModeSource(nullptr);
    const gfx::ImagePtr ahead = manager()->imageForKey("slide");
    ASSERT_TRUE(ahead);
    // The file on disk has been red for some time, so green can only be the picture decoded ahead.
    EXPECT_EQ(pixelOf(ahead), kGreen);
    EXPECT_EQ(ahead->scale(), 2.0);
    EXPECT_EQ(ahead->size(), gfx::Size(150, 150));
    // At 300 * 300 * 4 = 360,000 bytes the picture is too large for the cache, and the one read
    // ahead was handed over on the first read. The second read therefore goes to the file.
    EXPECT_EQ(pixelOf(manager()->imageForKey("slide")), kRed) << "read again when asked again";

    // Once the first frame is shown, what nobody took goes.
    KCResManager::readAhead("slide");
    testsupport::settleThreads();
    // By now the worker has decoded red. Were the drop to leave that picture behind, the last
    // check would see red instead of blue.
    writePng(light, 300, kBlue);
    KCResManager::dropReadAhead();
    EXPECT_EQ(pixelOf(manager()->imageForKey("slide")), kBlue);
}

// A read that comes while the worker may not have started decodes the picture itself or takes the worker's:
// the same picture either way, and a drop at any moment leaves nothing behind.
TEST_F(SkinFixture, APictureReadAheadIsTheSameWhoeverDecodesIt) {
    writePng(dir / "skintype_light.bundle" / "first@2x.png", 40, kGreen);
    writePng(dir / "skintype_light.bundle" / "second@2x.png", 40, kBlue);
    // Whether the worker or the reader gets to the picture first differs from run to run, so the
    // sequence is repeated to give both orders a chance.
    for (int round = 0; round < 20; ++round) {
        testsupport::restart<KCResManager>();
        KCResManager::readAhead("first");
        KCResManager::readAhead("second");
        // Asked for in the reverse of the order they were queued in, so the reader does not simply
        // follow the worker.
        EXPECT_EQ(pixelOf(manager()->imageForKey("second")), kBlue);
        EXPECT_EQ(pixelOf(manager()->imageForKey("first")), kGreen);
        // Both pictures have been handed over, so nothing may still be waiting, whichever side did
        // the decoding.
        EXPECT_EQ(KCResManager::readAheadPending(), 0u);
        KCResManager::readAhead("first");
        KCResManager::dropReadAhead();
        EXPECT_EQ(KCResManager::readAheadPending(), 0u);
    }
    // A worker may still be reading after the last drop; it has to finish before the fixture
    // deletes the folder.
    testsupport::settleThreads();
}

TEST_F(SkinFixture, MiddleStretchableSkinImages) {
    writePng(dir / "skintype_light.bundle" / "bubble@2x.png", 42, kRed);
    const auto bubble = UIImageKNAdditions::middleStretchableImageWithKey("bubble");
    ASSERT_TRUE(bubble);
    // 42 pixels at scale 2 are 21 points: caps of 10 on both sides leave one point in the middle
    // to stretch.
    EXPECT_EQ(bubble->leftCapWidth(), 10);
    EXPECT_EQ(bubble->topCapHeight(), 10);
    EXPECT_EQ(UIImageKNAdditions::middleStretchableImageWithKey("no_such_image"), nullptr);

    // The application's own image, whatever the skin.
    changeSkin(KCResManager::kSkinTypeNight);
    EXPECT_EQ(pixelOf(UIImageKNAdditions::middleStretchableImageWithOutSupportSkin("only_main")), kGreen);
    // "icon" exists only inside the skins, so this lookup must not find it. The one below shows
    // that a name with its extension is accepted too.
    EXPECT_EQ(UIImageKNAdditions::middleStretchableImageWithOutSupportSkin("icon"), nullptr);
    EXPECT_EQ(pixelOf(UIImageKNAdditions::middleStretchableImageWithOutSupportSkin("only_main.png")), kGreen);
}

TEST_F(SkinFixture, SkinChangeRestylesEveryObserverAfterTheHeadsUpMessage) {
    std::vector<std::string> log;
    // Registered first and last, with the view and the screen in between, so the log shows that
    // the calls keep the order of registration and reach the end of the list.
    auto first = std::make_shared<Recorder>(log, "first");
    auto second = std::make_shared<Recorder>(log, "second");
    auto view = std::make_shared<SkinnedView>();
    auto screen = std::make_shared<SkinnedScreen>();
    const auto skin = manager();
    skin->addChangeSkinObject(first);
    skin->addChangeSkinObject(view);
    skin->addChangeSkinObject(screen);
    skin->addChangeSkinObject(second);
    skin->addChangeSkinObject(first); // a second registration is ignored
    EXPECT_EQ(skin->changeSkinObjectCount(), 4u);
    // Uses up the layout a new view still has pending, so the increase counted later comes from
    // the skin change alone.
    view->layoutIfNeeded();
    const int layoutsBefore = view->layouts;

    skin->changeSkinWithType(KCResManager::kSkinTypeNight);
    // At once: the new type and the heads-up message, but still the old table and nobody called.
    EXPECT_EQ(skin->skinType(), KCResManager::kSkinTypeNight);
    ASSERT_TRUE(skin->hud());
    EXPECT_TRUE(skin->hud()->isShowing());
    EXPECT_EQ(skin->hud()->labelText(), "正在换肤中...");
    EXPECT_EQ(skin->hud()->mode(), ui::HUD::Mode::Indeterminate);
    EXPECT_EQ(skin->hud()->superview(), skin->brightnessWindow());
    EXPECT_EQ(skin->colorStringForKey("plain"), "FF8800");
    // 0.05 is still within the delay; the 0.06 that follows brings the total to 0.11, just past
    // it.
    advanceBy(0.05);
    EXPECT_TRUE(log.empty());

    advanceBy(0.06);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(first->seenColor, KCResManager::colorFromText("336699"));
    EXPECT_EQ(view->backgroundColor(), gfx::Color::rgba(0, 0, 0));
    // Exactly one pass more: the Layout follow-up lays the view out within the change, so no later
    // frame is needed.
    EXPECT_EQ(view->layouts, layoutsBefore + 1);
    EXPECT_EQ(screen->restyled, gfx::Color::rgba(0, 0, 0));
    // A single, unanimated call, made although the screen was never presented.
    EXPECT_EQ(screen->appearances, (std::vector<bool>{false}));
    EXPECT_DOUBLE_EQ(skin->brightnessView()->alpha(), KCResManager::kNightDimAlpha);
    EXPECT_FALSE(skin->hud()->isShowing());
    EXPECT_EQ(skin->skinInfoBundle(), dir / "skintype_night.bundle");

    // Back to light: every observer again, and the dimming off.
    changeSkin(KCResManager::kSkinTypeLight);
    // Two recorders called in two changes make four entries, so the first change did not use up
    // the registrations.
    EXPECT_EQ(log.size(), 4u);
    EXPECT_EQ(view->backgroundColor(), KCResManager::colorFromText("0x102030"));
    EXPECT_DOUBLE_EQ(skin->brightnessView()->alpha(), 0.0);
}

TEST_F(SkinFixture, ChangingToTheCurrentTypeDoesNothing) {
    std::vector<std::string> log;
    auto observer = std::make_shared<Recorder>(log, "observer");
    const auto skin = manager();
    skin->addChangeSkinObject(observer);
    skin->changeSkinWithType(KCResManager::kSkinTypeLight);
    // The heads-up display is created on demand. Null shows that the call returned before it
    // prepared anything, and the second that follows shows that nothing was scheduled either.
    EXPECT_EQ(skin->hud(), nullptr);
    advanceBy(1);
    EXPECT_TRUE(log.empty());
}

TEST_F(SkinFixture, ObserversAreNotRetainedAndMayChangeTheListWhileCalled) {
    std::vector<std::string> log;
    const auto skin = manager();
    auto gone = std::make_shared<Recorder>(log, "gone");
    auto removed = std::make_shared<Recorder>(log, "removed");
    auto remover = std::make_shared<Recorder>(log, "remover");
    auto victim = std::make_shared<Recorder>(log, "victim");
    auto last = std::make_shared<Recorder>(log, "last");
    std::shared_ptr<Recorder> latecomer;
    skin->addChangeSkinObject(gone);
    skin->addChangeSkinObject(removed);
    skin->addChangeSkinObject(remover);
    skin->addChangeSkinObject(victim);
    skin->addChangeSkinObject(last);
    skin->removeChangeSkinObject(removed.get());
    // The manager holds its observers weakly, so releasing the last owner is enough and leaves an
    // entry that has to be skipped.
    gone.reset(); // freed without unregistering: skipped, never called
    // One observer drops another and registers a new one while the manager calls them.
    remover->then = [&] {
        // Runs in the middle of the round. The victim comes next in the list and is freed here, so
        // the manager must not call it from a copy of the list made earlier. The latecomer joins
        // the list but is not called until the next change.
        skin->removeChangeSkinObject(victim.get());
        victim.reset();
        latecomer = std::make_shared<Recorder>(log, "latecomer");
        skin->addChangeSkinObject(latecomer);
    };

    changeSkin(KCResManager::kSkinTypeNight);
    EXPECT_EQ(log, (std::vector<std::string>{"remover", "last"}));
    // The remover, the last one and the latecomer; the entry of the freed observer is no longer
    // counted.
    EXPECT_EQ(skin->changeSkinObjectCount(), 3u);

    // Left in place, the hook would run again on the second change and replace the latecomer with
    // a new observer.
    remover->then = nullptr;
    log.clear();
    changeSkin(KCResManager::kSkinTypeLight);
    EXPECT_EQ(log, (std::vector<std::string>{"remover", "last", "latecomer"}));
}

TEST_F(SkinFixture, NightOverlayDimsTheScreenAndTakesNoTouches) {
    const auto button = ui::Button::create({20, 100, 120, 44});
    int taps = 0;
    // Counts real taps delivered by the injector below, which checks more than the hit test alone.
    button->addTarget(this, ui::ControlEventTouchUpInside, [&](ui::Control&) { ++taps; });
    mainWindow->addSubview(button);

    const auto skin = manager();
    changeSkin(KCResManager::kSkinTypeNight);
    const auto overlay = skin->brightnessWindow();
    EXPECT_EQ(overlay->windowLevel(), ui::kWindowLevelStatusBar);
    EXPECT_FALSE(overlay->isHidden());
    EXPECT_EQ(overlay->frame(), gfx::Screen::bounds());
    // The last window in the list is the frontmost, so the overlay dims everything the application
    // shows.
    EXPECT_EQ(ui::Application::sharedInstance().windows().back(), overlay);
    EXPECT_EQ(ui::Application::sharedInstance().keyWindow(), mainWindow) << "the main window stays key";
    // This is the black of the view's own colour; how strongly it dims is set separately through
    // the view's alpha, which is 0 in the light skin.
    EXPECT_EQ(skin->brightnessView()->backgroundColor(), gfx::Color::blackColor().withAlpha(0.3));

    // Touches pass through the overlay (and the heads-up display on it) to the main window.
    EXPECT_EQ(ui::Application::sharedInstance().hitTest({50, 120}), button);
    // The display covers the button as well, so the tap has to pass through both it and the
    // dimming view.
    skin->showHUd();
    ui::EventInjector(ui::Application::sharedInstance()).tap({50, 120});
    EXPECT_EQ(taps, 1);
}

TEST_F(SkinFixture, WhatHearsOfTheOverlayWindowMayAskForTheManager) {
    std::shared_ptr<KCResManager> seen;
    // The main window became visible in the fixture, before this registration, so what is heard
    // here is the overlay shown while the manager is being created. The handler then asks for the
    // shared instance from within its creation and must get that same one, not a second one or a
    // deadlock.
    const auto token = base::NotificationCenter::defaultCenter().addObserver(
        ui::kWindowDidBecomeVisibleNotification,
        [&](const base::Notification&) { seen = KCResManager::sharedInstance(); });
    const auto skin = manager();
    EXPECT_EQ(seen, skin);
}

TEST_F(SkinFixture, CreationFollowsTheSignedInMembersNightFlag) {
    // The flag has to be set before manager() is first called, since the type is taken from it at
    // creation.
    KCResManager::setNightModeSource([] { return true; });
    const auto skin = manager();
    EXPECT_EQ(skin->skinType(), KCResManager::kSkinTypeNight);
    // The night table and the dimming are there at once: creation does not wait for the delay that
    // a change of skin has.
    EXPECT_EQ(skin->colorStringForKey("plain"), "336699");
    EXPECT_DOUBLE_EQ(skin->brightnessView()->alpha(), KCResManager::kNightDimAlpha);

    testsupport::restart<KCResManager>();
    KCResManager::setNightModeSource([] { return false; });
    EXPECT_EQ(manager()->skinType(), KCResManager::kSkinTypeLight);
    EXPECT_DOUBLE_EQ(manager()->brightnessView()->alpha(), 0.0);
}

TEST_F(SkinFixture, ResetToLightIsImmediateAndSilent) {
    KCResManager::setNightModeSource([] { return true; });
    std::vector<std::string> log;
    auto observer = std::make_shared<Recorder>(log, "observer");
    const auto skin = manager();
    skin->addChangeSkinObject(observer);
    writePng(dir / "smile.png", 4, kGreen);
    const auto smile = skin->emotionForKey((dir / "smile.png").string());
    // Puts the night icon into the image cache, so that the red one after the reset shows the
    // cache was emptied.
    EXPECT_EQ(pixelOf(skin->imageForKey("icon")), kBlue);

    skin->resetToSkinLight();
    EXPECT_EQ(skin->skinType(), KCResManager::kSkinTypeLight);
    EXPECT_EQ(skin->colorStringForKey("plain"), "FF8800");
    EXPECT_EQ(pixelOf(skin->imageForKey("icon")), kRed);
    EXPECT_DOUBLE_EQ(skin->brightnessView()->alpha(), 0.0);
    EXPECT_EQ(skin->hud(), nullptr);
    // Long enough for any delayed restyling to run, had the reset scheduled one; the observer must
    // still not have been called.
    advanceBy(1);
    EXPECT_TRUE(log.empty());
    // The emoticon cache stays.
    EXPECT_EQ(skin->emotionForKey((dir / "smile.png").string()), smile);
}

TEST_F(SkinFixture, EmoticonsAreCachedByPathUntilAChange) {
    const auto skin = manager();
    const std::string path = (dir / "emoticons" / "smile.png").string();
    // Nothing is remembered for a file that is not there, so the picture written next is found
    // under the same path.
    EXPECT_EQ(skin->emotionForKey(path), nullptr);
    writePng(path, 4, kGreen);
    const auto smile = skin->emotionForKey(path);
    EXPECT_EQ(pixelOf(smile), kGreen);
    EXPECT_EQ(skin->emotionForKey(path), smile);

    // Breaks the file behind the cache: as long as the cached picture is returned the file was not
    // read, and null after the change proves that it was read again.
    ASSERT_TRUE(base::AtomicFile::write(path, std::string_view("not a picture")));
    EXPECT_EQ(skin->emotionForKey(path), smile);
    changeSkin(KCResManager::kSkinTypeNight);
    EXPECT_EQ(skin->emotionForKey(path), nullptr);
}

TEST_F(SkinFixture, LabelsAndButtonsTakeTheirStyle) {
    const auto skin = manager();
    const auto label = ui::Label::create({0, 0, 100, 20});
    skin->setLabel(label.get(), "title");
    EXPECT_EQ(label->font().fontName(), "Helvetica");
    EXPECT_EQ(label->font().pointSize(), 15);
    EXPECT_EQ(label->textColor(), gfx::Color::rgba(1, 1, 1));
    EXPECT_EQ(label->shadowColor(), gfx::Color::rgba(0, 0, 0, 0.5));
    EXPECT_EQ(label->shadowOffset(), gfx::Size(0, -1));
    EXPECT_EQ(label->backgroundColor(), gfx::Color::clearColor());

    const auto button = ui::Button::create({0, 0, 100, 40});
    // The last argument picks the state: false styles the normal title and true the highlighted
    // one. The second call must leave the normal colours of the first in place.
    skin->setButton(button.get(), "title", false);
    skin->setButton(button.get(), "plain", true);
    EXPECT_EQ(button->titleColorForState(ui::ControlStateNormal), gfx::Color::rgba(1, 1, 1));
    EXPECT_EQ(button->titleShadowColorForState(ui::ControlStateNormal), gfx::Color::rgba(0, 0, 0, 0.5));
    EXPECT_EQ(button->titleColorForState(ui::ControlStateHighlighted), KCResManager::colorFromText("FF8800"));
    // The label's font and offset follow the last call.
    EXPECT_EQ(button->titleLabel()->font(), gfx::Font::systemFont(13));
    // The "plain" entry has no shadow, so the second call also puts the offset of the first back
    // to zero.
    EXPECT_EQ(button->titleLabel()->shadowOffset(), gfx::Size());

    // Other views are left alone, each way round.
    const auto plainView = ui::View::create({0, 0, 10, 10});
    skin->setLabel(plainView.get(), "title");
    EXPECT_EQ(plainView->backgroundColor(), std::nullopt);
    // A label is not a button, so the call must change nothing: its text stays in the white of
    // "title" and does not turn orange.
    skin->setButton(label.get(), "plain", false);
    EXPECT_EQ(label->textColor(), gfx::Color::rgba(1, 1, 1));
    // Null is accepted and ignored; reaching the end of the test is the check.
    skin->setLabel(nullptr, "title");
}

TEST_F(SkinFixture, StringArraysComeFromTheAnimationTable) {
    const auto skin = manager();
    EXPECT_EQ(skin->stringArrayForKey("RecordModule-RecordVoiceAniImages"),
              (std::vector<std::string>{"rec_1", "rec_2", "rec_3"}));
    // An unknown list and a key without the part after the hyphen both give an empty vector, not
    // an error.
    EXPECT_TRUE(skin->stringArrayForKey("RecordModule-Nothing").empty());
    EXPECT_TRUE(skin->stringArrayForKey("RecordModule").empty());
}

TEST_F(SkinFixture, AMissingSkinLeavesTheTablesEmpty) {
    std::filesystem::remove_all(dir / "skintype_night.bundle");
    const auto skin = manager();
    changeSkin(KCResManager::kSkinTypeNight);
    // The change itself still goes through; only the lookups come back empty, and nothing of the
    // light table shines through.
    EXPECT_FALSE(skin->skinInfoBundle());
    EXPECT_FALSE(skin->colorForKey("plain"));
    EXPECT_FALSE(skin->fontForKey("title"));
    EXPECT_EQ(skin->shadowOffSetForKey("title"), gfx::Size());
    // Images still fall back to the application bundle when the skin has no folder at all.
    EXPECT_EQ(pixelOf(skin->imageForKey("only_main")), kGreen);
    EXPECT_EQ(skin->imageForKey("icon"), nullptr);
    // Unknown types read nothing.
    skin->readSkinResouresByType(5);
    EXPECT_FALSE(skin->skinInfoBundle());
    // Called directly, this reads the tables at once, without the delay or the heads-up message of
    // a change.
    skin->readSkinResouresByType(0);
    EXPECT_EQ(skin->skinInfoBundle(), dir / "skintype_light.bundle");
}

} // namespace

namespace {

// The skins that ship in resources/.
class ShippedSkinTest : public testsupport::RunLoopFixture {
protected:
    ShippedSkinTest() {
        gfx::Screen::reset();
        KCResManager::setNightModeSource(nullptr);
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
    }
    ~ShippedSkinTest() override {}

    // A file that cannot be read gives an empty value; the tests notice it by the size they
    // require.
    static base::Value table(std::string_view bundle) {
        return KLPropertyList::readFile(testsupport::sourcePath("resources") / std::string(bundle) / "color_font.plist")
            .value_or(base::Value());
    }
    // File names are kept whole, with extension and any @2x, and in sorted order, so two folders
    // compare equal only if they hold the same files, whatever order the directory is listed in.
    static std::set<std::string> pictures(std::string_view bundle) {
        std::set<std::string> names;
        for (const auto& file :
             std::filesystem::directory_iterator(testsupport::sourcePath("resources") / std::string(bundle))) {
            if (file.path().extension() == ".png") {
                names.insert(file.path().filename().string());
            }
        }
        return names;
    }
};

TEST_F(ShippedSkinTest, BothSkinsStyleEveryKeyWithValidEntries) {
    const base::Value light = table("skintype_light.bundle");
    const base::Value night = table("skintype_night.bundle");
    // Keeps an empty or unreadable table from passing the loop below without a single check.
    ASSERT_GT(light.size(), 150u);
    // Equal sizes, together with every light key being found in the night table, mean that both
    // tables have exactly the same keys.
    ASSERT_EQ(light.size(), night.size());
    size_t differing = 0;
    for (const auto& [key, entry] : light.asDictionary()) {
        SCOPED_TRACE(std::string_view(key));
        ASSERT_TRUE(night.contains(key));
        for (const base::Value* e : {&entry, &night.find(key)}) {
            // The colour is dereferenced without a check because every entry is expected to carry
            // "rgb" as text; a shadow colour is optional.
            EXPECT_TRUE(KCResManager::colorFromText(*e->find("rgb").asString()));
            if (const auto shadow = e->find("shadow_rgb").asString()) {
                EXPECT_TRUE(KCResManager::colorFromText(*shadow));
            }
        }
        // Adds one for each key whose colour text differs between the skins, and the sum must
        // reach the number of keys.
        differing += entry.find("rgb") != night.find(key).find("rgb");
    }
    EXPECT_EQ(differing, light.size()) << "every colour changes at night";

    // Through the manager: fonts resolve and the lookups the screens make answer in both skins.
    const auto skin = KCResManager::sharedInstance();
    for (const char* key :
         {"navBarTitle", "2NavigationBarTitle", "3NavigationBarTitleButton", "4ListMainLabel", "5ListViceLabel",
          "38aFriendListBackgroundColor", "_newsFeedPersonName", "_newsFeedTimeAndDeviceDescribe",
          "colorOfRefreshHeaderLabelShadow", "systemSettingBgColor"}) {
        SCOPED_TRACE(key);
        const auto font = skin->fontForKey(key);
        ASSERT_TRUE(font);
        EXPECT_TRUE(font->isValid());
        const auto day = skin->colorForKey(key);
        ASSERT_TRUE(day);
        skin->changeSkinWithType(KCResManager::kSkinTypeNight);
        advanceBy(KCResManager::kSkinChangeDelay + 0.01);
        ASSERT_TRUE(skin->colorForKey(key));
        EXPECT_NE(skin->colorForKey(key), day);
        // Brings the light skin back at once for the next key. Without it the next "day" colour
        // would be read from the night table and the change to night would do nothing, so both
        // colours would be equal.
        skin->resetToSkinLight();
    }
}

TEST_F(ShippedSkinTest, BothSkinsDrawTheSameImageKeys) {
    const auto light = pictures("skintype_light.bundle");
    EXPECT_GT(light.size(), 500u);
    // As the file names agree, the keys looked up below in the light skin alone have their files
    // in the night skin as well.
    EXPECT_EQ(light, pictures("skintype_night.bundle"));

    const auto skin = KCResManager::sharedInstance();
    // The manager's own preload list, comma-separated in one string, is checked along with the
    // named keys and the frames of the animations.
    std::vector<std::string> keys = base::text::split(KCResManager::kPreloadImageKeys, ",");
    for (const char* key :
         {"navigationbar_background", "navigationbar_btn_back", "navigationbar_btn_bg", "btn_blue_41",
          "input_background", "kn_common_cell_bg", "chat_cell_send", "main_head_profile", "refresh_arrow"}) {
        keys.emplace_back(key);
    }
    for (const char* list : {"RecordModule-RecordVoiceAniImages", "ChatModule-screenRecordDoing"}) {
        const auto frames = skin->stringArrayForKey(list);
        EXPECT_GE(frames.size(), 4u) << list;
        keys.insert(keys.end(), frames.begin(), frames.end());
    }
    EXPECT_GE(skin->stringArrayForKey("ChatModule-screenRecordDoing").size(), 5u);
    for (const auto& key : keys) {
        SCOPED_TRACE(key);
        const auto image = skin->imageForKey(key);
        ASSERT_TRUE(image);
        // A scale of 2 shows that the @2x file was found; a picture that existed only in single
        // size would give 1.
        EXPECT_EQ(image->scale(), 2.0);
        EXPECT_TRUE(UIImageKNAdditions::middleStretchableImageWithKey(key));
    }
}

TEST_F(ShippedSkinTest, TiledGroundsAreEvenAndTheLikeAndUnplayedMarksReadOnBothSkins) {
    const auto skin = KCResManager::sharedInstance();
    for (const int type : {KCResManager::kSkinTypeLight, KCResManager::kSkinTypeNight}) {
        SCOPED_TRACE(type);
        // The manager starts out light, so only the second pass has to change the skin and wait
        // for it.
        if (type == KCResManager::kSkinTypeNight) {
            skin->changeSkinWithType(type);
            advanceBy(KCResManager::kSkinChangeDelay + 0.01);
        }
        // The chat's ground and an empty cover are tiled over a whole area: any line in them rules it.
        for (const char* key : {"chat_background", "cover_heard"}) {
            SCOPED_TRACE(key);
            const auto image = skin->imageForKey(key);
            ASSERT_TRUE(image);
            // The reference points into the bitmap of the image, which the variable above keeps
            // alive for the loop.
            const gfx::Bitmap& bitmap = *image->bitmap();
            for (int y = 0; y < bitmap.height(); ++y) {
                for (int x = 0; x < bitmap.width(); ++x) {
                    // Each pixel is compared with the corner. ASSERT_ stops at the first
                    // difference, as one flaw would otherwise report itself for thousands of
                    // pixels.
                    ASSERT_EQ(bitmap.pixel(x, y), bitmap.pixel(0, 0)) << x << "," << y;
                }
            }
        }
        // Not yet liked: the heart's middle shows the cell through it.
        for (const char* key : {"user_operation_praise_icon", "commenttoolbar_like_icon"}) {
            SCOPED_TRACE(key);
            const auto image = skin->imageForKey(key);
            ASSERT_TRUE(image);
            const gfx::Bitmap& bitmap = *image->bitmap();
            // The top byte is the alpha, so 0 means that the middle pixel is fully transparent.
            EXPECT_EQ(bitmap.pixel(bitmap.width() / 2, bitmap.height() / 2) >> 24, 0u);
        }
        // An incoming voice not yet played: a small red dot beside its bubble, not a cell's ground and rule.
        const auto unplayed = skin->imageForKey("chat_cell_readflag");
        ASSERT_TRUE(unplayed);
        const uint32_t middle = unplayed->bitmap()->pixel(unplayed->pixelWidth() / 2, unplayed->pixelHeight() / 2);
        // Red must be more than twice green. A pure red gives 255 > 0, while a grey of 128 gives
        // 128 > 256 and fails, so a plain cell background cannot pass.
        EXPECT_GT((middle >> 16) & 0xff, 2 * ((middle >> 8) & 0xff)) << std::hex << middle;
        EXPECT_LE(unplayed->size().width, 12);
    }
    skin->resetToSkinLight();
}

TEST_F(ShippedSkinTest, TypeMarksAndMountsAreNoHeads) {
    const auto skin = KCResManager::sharedInstance();
    // The new-head-photo mark stands beside the time like the other kinds' marks.
    const auto mark = skin->imageForKey("news_feed_type_update_head");
    const auto photoMark = skin->imageForKey("news_feed_type_photo");
    ASSERT_TRUE(mark && photoMark);
    // Compared in points, so the marks line up beside each other whatever scale their files have.
    EXPECT_EQ(mark->size(), photoMark->size());
    // A mount shows what is laid on it: plain inside its edge, no figure of its own.
    for (const char* key : {"room_headerView_background", "group_complete_info_header_frame"}) {
        SCOPED_TRACE(key);
        const auto image = skin->imageForKey(key);
        ASSERT_TRUE(image);
        const gfx::Bitmap& bitmap = *image->bitmap();
        const int w = bitmap.width();
        const int h = bitmap.height();
        const uint32_t middle = bitmap.pixel(w / 2, h / 2);
        // Looks at the middle half in both directions: for a width of 40 that is x from 10 to 29.
        // The outer quarters are left out because a mount may draw an edge there.
        for (int y = h / 4; y < h * 3 / 4; ++y) {
            for (int x = w / 4; x < w * 3 / 4; ++x) {
                ASSERT_EQ(bitmap.pixel(x, y), middle) << x << "," << y;
            }
        }
    }
}

} // namespace
