// The chat side's helper: upload signature, reply reading, photo fitting and the JPEG limit, bubble sizes,
// validators, names and addresses, and its view helpers.

#include "KCCommon/KSToolHelper.h"

#include "KCCommon/KCMainUser.h"

#include "KLBaseLibs/Categories/NSDataExtension.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLBundle.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/FileLocations.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/FontRegistry.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/Screen.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ScrollView.h"
#include "tests/support/Bytes.h"
#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Hands out the shared instance as const, so the cases can call only its const methods. What
// differs between tests comes from the process-wide settings that the fixture puts in place.
const KSToolHelper& helper() {
    return KSToolHelper::sharedInstance();
}

using testsupport::bytesOf;

// Appends whole pieces, so a character of several bytes such as "凯" stays intact. The count is of
// pieces, not bytes, and zero or less gives an empty text.
std::string repeat(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// A picture of the given stored size, shown with an orientation.
gfx::ImagePtr picture(int width, int height, gfx::ImageOrientation orientation = gfx::ImageOrientation::Up,
                      double scale = 1.0) {
    // Width and height are those of the stored bitmap. The orientation is only attached at the end
    // and moves no pixel here, so a 40 x 20 picture marked Right still has rows of 40.
    auto bitmap = gfx::Bitmap::create(width, height, true);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The colour depends on the position, so neighbouring pixels differ. The mask keeps
            // each channel within a byte: x = 7 gives 259, stored as 3.
            bitmap->row(y)[x] = gfx::pixel::argb(255, (x * 37) & 0xff, (y * 53) & 0xff, ((x + y) * 11) & 0xff);
        }
    }
    return gfx::Image::create(bitmap, scale, orientation);
}

// A member signed in on this device, the configuration and the application bundle of the checkout, a fresh
// skin manager on a screen of scale 1.
class KSToolHelperTest : public testsupport::RunLoopFixture {
protected:
    // The members are built before this body runs, so the temporary directory already exists when
    // the file locations are pointed at it.
    KSToolHelperTest() {
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
        // The standard defaults are shared by the process, so a last login written earlier could
        // otherwise be picked up here.
        base::UserDefaults::standardUserDefaults().removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
        gfx::Screen::reset();
    }
    // This body runs before the members are destroyed, so the global configuration is dropped
    // while the temporary directory still exists.
    ~KSToolHelperTest() override { KCConfig::setGlobalConfig(nullptr); }

    // A missing digest becomes an empty text, which makes a comparison with a real signature fail
    // instead of throwing.
    static std::string md5(const std::string& text) { return NSStringEx::md5(text).value_or(""); }

    testsupport::TempDir dir;
};

// --- Signatures and replies ----------------------------------------------------------------------------------

TEST_F(KSToolHelperTest, SignatureCutsLongTextsForSigningOnly) {
    // One value exactly at the limit of 50 and one a single letter over it, to pin down on which
    // side of the limit the cut starts.
    const std::string fifty = repeat("x", 50);
    const std::string fiftyOne = repeat("y", 51);
    base::Dictionary info{{"b", base::Value(fiftyOne)}, {"a", base::Value(fifty)}, {"n", base::Value(7)}};
    // The helper gets a pointer and may change the dictionary, as the next test shows, so a copy
    // is kept for comparison.
    const base::Dictionary before = info;

    // The pairs are joined by key as "key=value" without a separator, the number is written as
    // plain digits, and the secret comes last. Only the text to be signed has its 51st letter cut
    // off.
    EXPECT_EQ(helper().calculateSigWithInfo(&info, "secret"),
              md5("a=" + fifty + "b=" + repeat("y", 50) + "n=7" + "secret"));
    EXPECT_EQ(info, before);
}

TEST_F(KSToolHelperTest, EveryValueCutInsideACharacterIsSignedAndSentWithABlank) {
    // The emoji takes units 50 and 51: cutting at 50 would split it.
    const std::string first = repeat("a", 49) + "😀" + "尾巴";
    // 49 letters and an emoji of two UTF-16 units make 51 units, so this value is over the limit
    // by just the second half of the emoji.
    const std::string second = repeat("b", 49) + "😀";
    // The control value: it is over the limit too, but the cut falls between two letters, so it
    // must get no blank.
    const std::string plain = repeat("c", 60);
    base::Dictionary info{{"k1", base::Value(first)}, {"k2", base::Value(second)}, {"k3", base::Value(plain)}};

    // The call also writes to the dictionary, so the checks on its entries below hold only after
    // it.
    const auto sig = helper().calculateSigWithInfo(&info, "s");

    // The blank moves everything by one unit: the first 50 units are now the blank and 49 letters,
    // and the emoji is left out whole rather than split.
    const std::string signing = "k1= " + repeat("a", 49) + "k2= " + repeat("b", 49) + "k3=" + repeat("c", 50) + "s";
    EXPECT_EQ(sig, md5(signing));
    // The blank is stored in the dictionary as well, so the value that is sent starts like the one
    // that was signed. Nothing is cut from it: the emoji and the text after it stay.
    EXPECT_EQ(info.find("k1"), base::Value(" " + first));
    EXPECT_EQ(info.find("k2"), base::Value(" " + second));
    EXPECT_EQ(info.find("k3"), base::Value(plain));
}

TEST_F(KSToolHelperTest, SignatureSecretFallsBackToTheMemberThenTheApplication) {
    base::Dictionary info{{"uid", base::Value("1")}};
    const std::string appSecret = KCConfig::globalConfig()->appSecretKey();
    // With an empty application secret the expectations below would hold even if no fallback took
    // place.
    ASSERT_FALSE(appSecret.empty());
    EXPECT_EQ(helper().calculateSigWithInfo(&info, std::nullopt), md5("uid=1" + appSecret));
    // Without a dictionary there are no pairs, and the signature covers the secret alone.
    EXPECT_EQ(helper().calculateSigWithInfo(nullptr, std::nullopt), md5(appSecret));

    // From here on the member's secret takes the place of the application's, so the checks of the
    // application secret have to come first.
    KCMainUser::sharedInstance()->setUserSecretKey("member-secret");
    EXPECT_EQ(helper().calculateSigWithInfo(&info, std::nullopt), md5("uid=1member-secret"));
    // This variant takes finished "key=value" texts and sorts them itself. The order is by
    // character code, so the capital B comes before a and b.
    EXPECT_EQ(helper().getKV3GSig({"b=2", "a=1", "B=3"}), md5("B=3a=1b=2member-secret"));
}

TEST_F(KSToolHelperTest, RepliesAreReadAsTheChatUploaderReadsThem) {
    const base::Value dictionary(base::Dictionary{{"a", base::Value(1)}});
    struct Case {
        const char* name;
        std::string body;
        bool gzip;
        base::Value expected;
    };
    // The bytes CD F5 are one character in GBK. In UTF-8, CD opens a two-byte sequence that F5
    // cannot continue, so the body cannot be decoded as text.
    const std::string gbk = "{\"n\":\"\xCD\xF5\"}";
    // A null value stands for a reply that could not be used. Arrays come back in two shapes,
    // whole or as their first element when it holds request_args, so a caller has to be ready for
    // a dictionary as well as an array.
    const Case cases[] = {
        {"dictionary", R"({"a":1})", false, dictionary},
        {"array kept whole", R"([{"a":1},{"b":2}])", false,
         base::Value(base::Array{dictionary, base::Value(base::Dictionary{{"b", base::Value(2)}})})},
        {"error reply", R"({"error_code":5,"error_msg":"忙"})", false,
         base::Value(base::Dictionary{{"error_code", base::Value(5)}, {"error_msg", base::Value("忙")}})},
        {"array with request_args gives its first element", R"([{"a":1,"request_args":[]}])", false,
         base::Value(base::Dictionary{{"a", base::Value(1)}, {"request_args", base::Value(base::Array{})}})},
        {"broken error reply is not tried again", R"({"error_code":5,)", false, base::Value()},
        {"no UTF-8", gbk, false, base::Value()},
        {"a number is neither", "5", false, base::Value()},
        {"gzip inflated", "", true, dictionary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base::Bytes body = bytesOf(c.body);
        // The gzip row leaves its body empty in the table, because the compressed bytes are made
        // here from the same JSON as the first row.
        if (c.gzip) {
            body = *NSDataExtension::gzipDeflate(bytesOf(R"({"a":1})"));
        }
        EXPECT_EQ(helper().dictionaryWithContentsOfData(body, c.gzip), c.expected);
    }
    // Without the flag gzip bytes are no text; plain bytes with the flag are read as they came.
    EXPECT_TRUE(helper().dictionaryWithContentsOfData(*NSDataExtension::gzipDeflate(bytesOf("{}")), false).isNull());
    EXPECT_EQ(helper().dictionaryWithContentsOfData(bytesOf(R"({"a":1})"), true), dictionary);
    EXPECT_TRUE(helper().dictionaryWithContentsOfData(std::nullopt, false).isNull());

    // Unlike the reply reader above, which keeps such an array whole, this one takes the first
    // element without needing request_args in it. An empty array has none and gives null.
    EXPECT_EQ(helper().stringToDict(R"([{"a":1},2])"), dictionary);
    EXPECT_TRUE(helper().stringToDict("[]").isNull());
    EXPECT_TRUE(helper().stringToDict("nope").isNull());
}

// --- Images --------------------------------------------------------------------------------------------------

TEST_F(KSToolHelperTest, PhotosAreFittedUprightWithTheirAspect) {
    // The longer side is brought to the limit and the other follows: 400 x 200 within 100 is
    // divided by 4, giving 100 x 50.
    EXPECT_EQ(helper().getReasonableSize(picture(400, 200), 100), gfx::Rect(0, 0, 100, 50));
    EXPECT_EQ(helper().getReasonableSize(picture(200, 400), 100), gfx::Rect(0, 0, 50, 100));
    EXPECT_EQ(helper().getReasonableSize(picture(300, 300), 100), gfx::Rect(0, 0, 100, 100));
    // A picture already within the limit keeps its size; it is not enlarged to reach 100.
    EXPECT_EQ(helper().getReasonableSize(picture(80, 60), 100), gfx::Rect(0, 0, 80, 60));

    // Held upright, a phone's 40 x 20 picture stands 20 x 40.
    const auto turned = helper().scaleAndRotateImage(picture(40, 20, gfx::ImageOrientation::Right, 2.0), 100);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->orientation(), gfx::ImageOrientation::Up);
    // The scale of 2 is dropped without halving anything: the sizes below count stored pixels, so
    // 40 x 20 turned gives 20 x 40.
    EXPECT_EQ(turned->scale(), 1.0);
    EXPECT_EQ(turned->pixelWidth(), 20);
    EXPECT_EQ(turned->pixelHeight(), 40);
    const auto fitted = helper().scaleAndRotateImage(picture(40, 20, gfx::ImageOrientation::Right), 10);
    ASSERT_TRUE(fitted);
    // The longer side after turning, 40, is brought to 10, a quarter, and the 20 becomes 5.
    EXPECT_EQ(fitted->pixelWidth(), 5);
    EXPECT_EQ(fitted->pixelHeight(), 10);
    EXPECT_FALSE(helper().scaleAndRotateImage(nullptr, 10));
}

TEST_F(KSToolHelperTest, JpegQualityStepsDownByATenthUntilTheBytesFit) {
    std::vector<float> qualities;
    // Bytes as many as the quality in hundredths.
    const KSToolHelper::JpegEncoder sized = [&](const gfx::Image&, double quality) {
        // Each call is recorded, so the tests can check the number of encodings as well as the
        // result.
        qualities.push_back(static_cast<float>(quality));
        // Tenths are not exact in binary, so a quality may arrive slightly off. Rounding turns
        // something like 0.5999 into 60 bytes, where truncation would give 59.
        return std::optional<base::Bytes>(base::Bytes(static_cast<size_t>(std::lround(quality * 100)), 0));
    };
    const auto image = picture(64, 48);

    // With a limit of 55 the sizes 100, 90, 80, 70 and 60 are too large and 50 fits, which makes
    // six encodings.
    auto data = helper().getJPEGDataFromImage(image, 55, 640, sized);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->size(), 50u);
    EXPECT_EQ(qualities.size(), 6u);

    // Never within the limit: ten encodings, the last at about 0.1, and that one is returned.
    qualities.clear();
    data = helper().getJPEGDataFromImage(image, 1, 640, sized);
    ASSERT_EQ(qualities.size(), 10u);
    EXPECT_FLOAT_EQ(qualities.front(), 1.0f);
    EXPECT_NEAR(qualities.back(), 0.1f, 1e-6);
    // Ten bytes against a limit of one: the limit is a goal, not a guarantee, and a caller that
    // needs a hard bound must check the size itself.
    EXPECT_EQ(data->size(), 10u);

    // With the real encoder: the quality-0.1 picture, or the quality-1.0 one when it fits.
    const auto fitted = helper().scaleAndRotateImage(image, 640);
    EXPECT_EQ(helper().getJPEGDataFromImage(image, 1, 640), gfx::ImageEncoder::jpeg(*fitted, 0.1));
    // At a limit of 1 MiB the first encoding of this small picture already fits, so the quality
    // stays at 1.0.
    EXPECT_EQ(helper().getJPEGDataFromImage(image, 1u << 20, 640), gfx::ImageEncoder::jpeg(*fitted, 1.0));
    EXPECT_FALSE(helper().getJPEGDataFromImage(nullptr, 1, 640));
}

// The status is changed between calls on the same helper, so the limit has to follow the current
// network. The values are 100, 30 and 20 times 1024 bytes; without a network there is still a
// limit, the smallest one.
TEST_F(KSToolHelperTest, PhotoLimitFollowsTheNetwork) {
    auto& reachability = net::Reachability::sharedInstance();
    reachability.setStatus(net::NetworkStatus::ReachableViaWiFi);
    EXPECT_EQ(helper().getPhotoSizeByNet(), 102400u);
    reachability.setStatus(net::NetworkStatus::ReachableViaWWAN);
    EXPECT_EQ(helper().getPhotoSizeByNet(), 30720u);
    reachability.setStatus(net::NetworkStatus::NotReachable);
    EXPECT_EQ(helper().getPhotoSizeByNet(), 20480u);
}

// --- Text ----------------------------------------------------------------------------------------------------

// Fixed face: Latin 1/2 em, Chinese 1 em, lines 5/4 em; the width gets 0.2 em on top.
TEST_F(KSToolHelperTest, BubbleSizesOfShortLongEmoticonAndLinkTexts) {
    // The fixed face holds as long as this object lives. Without it the widths would depend on the
    // fonts of the machine.
    gfx::FontRegistry::FixedFaceScope fixed;
    const std::string emoticon = R"(<img width="19" height="19" class="emotionImage" src="bundle://a1b2.gif"/>)";
    // The same kind of emoticon written differently: capital tag name, extra blanks, a line break
    // inside the tag and the other accepted source. It must be recognised like the first one.
    const std::string emoticonSpaced =
        R"(<IMG  width="19"
           height="19" class="emotionImage"   src="documents://common/ff00"/>)";
    struct Case {
        const char* name;
        std::string text;
        int maxWidth;
        int fontSize;
        gfx::Size expected;
    };
    // Each expected width ends with the 0.2 em extra, 3.2 at 16 points and 2.8 at 14. It is added
    // after the text was fitted to the maximum, so a result may exceed it: 200 + 3.2 for a maximum
    // of 200.
    const Case cases[] = {
        // 5 letters of 8 points, one line of 20.
        {"short", "hello", 200, 16, {40 + 3.2, 20}},
        // A single narrow letter is as wide as the font is large.
        {"narrower than the font", "a", 200, 16, {16 + 3.2, 20}},
        // 30 characters of 16 points: 12 on a line of 192 points, three lines.
        {"long", repeat("凯", 30), 200, 16, {192 + 3.2, 60}},
        // Two lines by their line break.
        {"line break", "ab\ncd", 200, 16, {16 + 3.2, 40}},
        // Each emoticon is first counted as two letters ("hi" and "SY" twice, 48); its 19-point picture is
        // wider, so the width grows by 4 until both pictures stay on the line (16 + 2 x 19 = 54 fits in 56),
        // which the pictures make 27 tall.
        {"emoticons", "hi" + emoticon + emoticonSpaced, 200, 16, {56 + 3.2, 27}},
        // A picture of another source is no emoticon: laid out at its 19 points it makes the line 27 tall
        // (19 + descent 4 + leading 4), which no width cures, so the width grows by 4 up to the limit.
        {"other source",
         R"(x<img width="19" height="19" class="emotionImage" src="http://e/1.gif"/>)",
         200,
         16,
         {200 + 3.2, 27}},
        // "看 " and 22 letters of link, 7 points each at 14.
        {"link", "看 http://kelvor.test/a1b", 300, 14, {14 + 7 + 22 * 7 + 2.8, 17.5}},
        // Markup that is no XML is shown as it was typed.
        {"broken markup", "a<b", 200, 16, {24 + 3.2, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gfx::Size size = helper().calculateSize(c.text, c.maxWidth, c.fontSize);
        EXPECT_DOUBLE_EQ(size.width, c.expected.width);
        EXPECT_DOUBLE_EQ(size.height, c.expected.height);
    }
    // Text of blanks and line breaks alone counts as empty and gets a zero size, without even the
    // extra width.
    EXPECT_EQ(helper().calculateSize(" \n ", 200, 16), gfx::Size());
    EXPECT_EQ(helper().calculateSize("", 200, 16), gfx::Size());
}

TEST_F(KSToolHelperTest, LabelIsSetUpAndMeasuredInTheSystemFont) {
    gfx::FontRegistry::FixedFaceScope fixed;
    auto label = ui::Label::create();
    // At 15 points two Chinese characters fill the 30 exactly, so no extra width is added here,
    // unlike in calculateSize. Two lines of 18.75 make 37.5, rounded up to 38.
    EXPECT_EQ(helper().setContentAndCalculateSizeForTextLabel(label.get(), std::string("凯沃凯沃"), 30, 15),
              gfx::Size(30, 38)); // two characters a line, two lines of 18.75 rounded up
    EXPECT_EQ(label->text(), "凯沃凯沃");
    EXPECT_EQ(label->numberOfLines(), 0u);
    EXPECT_EQ(label->lineBreakMode(), gfx::LineBreakMode::WordWrap);
    EXPECT_EQ(label->minimumFontSize(), 15);
    EXPECT_EQ(label->font().pointSize(), 15);
    EXPECT_EQ(helper().setContentAndCalculateSizeForTextLabel(nullptr, std::nullopt, 30, 15), gfx::Size());
}

TEST_F(KSToolHelperTest, TextHelpers) {
    EXPECT_TRUE(helper().stringIsEmpty(std::nullopt));
    // The ideographic space U+3000, common in Chinese input, counts as blank too.
    EXPECT_TRUE(helper().stringIsEmpty(std::optional<std::string_view>(" \n\t\u3000")));
    EXPECT_FALSE(helper().stringIsEmpty(std::optional<std::string_view>(" a ")));
    // Only a null value is empty; the number 0 is content.
    EXPECT_TRUE(helper().stringIsEmpty(base::Value()));
    EXPECT_FALSE(helper().stringIsEmpty(base::Value(0)));

    EXPECT_EQ(helper().unescapeUnicodeString(R"(a\u4e2db)"), "a中b");
    EXPECT_EQ(helper().unescapeUnicodeString(R"(end\u0041)"), "endA");
    // The two escapes are the halves of one surrogate pair and must be joined into a single
    // character, U+1F600.
    EXPECT_EQ(helper().unescapeUnicodeString(R"(\ud83d\ude00!)"), "😀!");
    EXPECT_EQ(helper().unescapeUnicodeString(R"(\u41zz!)"), "A!"); // the leading digits are read
    EXPECT_EQ(helper().unescapeUnicodeString(R"(x\u004)"), R"(x\u004)");
    // An escape without any leading hex digit also leaves the valid one after it unread.
    EXPECT_EQ(helper().unescapeUnicodeString(R"(\uzzzz\u0041)"), R"(\uzzzz\u0041)");

    EXPECT_EQ(helper().splitNameSpace("200000001@talk.kelvor.test/iphone"),
              (Strings{"200000001", "talk.kelvor.test", "iphone"}));
    // Parts that are missing are left out rather than returned empty, so the number of parts must
    // be checked before the server or the device is read by index.
    EXPECT_EQ(helper().splitNameSpace("200000001@talk.kelvor.test"), (Strings{"200000001", "talk.kelvor.test"}));
    EXPECT_EQ(helper().splitNameSpace("200000001"), (Strings{"200000001"}));
    EXPECT_TRUE(helper().splitNameSpace("").empty());
    EXPECT_TRUE(helper().splitNameSpace(std::nullopt).empty());

    EXPECT_EQ(helper().combinationUserName("小明", "王"), "小明 王");
    // The blank follows the first name whenever there is one, even if nothing comes after it.
    // Without a first name there is no blank, and a first name of blanks counts as none.
    EXPECT_EQ(helper().combinationUserName("小明", std::nullopt), "小明 ");
    EXPECT_EQ(helper().combinationUserName(std::nullopt, "王"), "王");
    EXPECT_EQ(helper().combinationUserName(" ", ""), "");
    // The placeholder for an unknown user becomes an empty name, the same result as for a missing
    // one.
    EXPECT_EQ(helper().localizedUserName("[未知用户]"), "");
    EXPECT_EQ(helper().localizedUserName(std::nullopt), "");
    EXPECT_EQ(helper().localizedUserName("王小明"), "王小明");
    // Compared with the date's own formatting rather than a fixed text, so the result does not
    // hang on the time zone of the machine.
    EXPECT_EQ(helper().formatDate(base::Date(0), "yyyy-MM-dd"), base::Date(0).format("yyyy-MM-dd"));
    EXPECT_EQ(helper().languageCodeForServer("en"), "zh_CN");
}

// --- Validators ----------------------------------------------------------------------------------------------

TEST_F(KSToolHelperTest, ValidatorTables) {
    struct Case {
        std::string text;
        bool expected;
    };
    const Case emails[] = {
        {"xiaoming@kelvor.test", true},
        {"a.b+c_d%e@x-y.cn", true},
        {"user@domain.museum", true}, // found, not
                                      // anchored:
                                      // "domain.muse"
        {"noatsign.com", false},
        {"a@b.c", false},
        {"中文@kelvor.test", false},
        {"", false},
    };
    for (const Case& c : emails) {
        EXPECT_EQ(helper().validateEmailWithString(c.text), c.expected) << c.text;
    }
    // The whole text must match, unlike the addresses above: one digit more or less fails. A
    // leading 0 is accepted, a leading +86 is not.
    const Case phones[] = {
        {"13812345678", true},   {"013412345678", true},    {"14712345678", true},  {"15612345678", true},
        {"18912345678", true},   {"14612345678", true},     {"17012345678", false}, {"1381234567", false},
        {"138123456789", false}, {"+8613812345678", false}, {"12345678901", false}, {"1381234567a", false},
    };
    for (const Case& c : phones) {
        EXPECT_EQ(helper().validatePhoneNumberWithString(c.text), c.expected) << c.text;
    }
    // The rows check the characters, ASCII letters and digits only, and that an empty password
    // fails. They set no minimum length.
    const Case passwords[] = {
        {"abc123", true}, {"ABCxyz09", true}, {"abc 123", false}, {"密码123", false}, {"abc_123", false}, {"", false},
    };
    for (const Case& c : passwords) {
        EXPECT_EQ(helper().validatePasswordFormatWithString(c.text), c.expected) << c.text;
    }
    struct Number {
        std::string text;
        std::optional<std::string> transformed;
    };
    // A number with 86 in front and the same number without it give one common form. The rest must
    // be an accepted eleven-digit number, so 86 before a 170 number fails, as do fourteen digits
    // in all.
    const Number numbers[] = {
        {"8613912345678", "(+86)13912345678"}, {"13912345678", "(+86)13912345678"}, {"14512345678", "(+86)14512345678"},
        {"1391234567", std::nullopt},          {"17012345678", std::nullopt},       {"86139123456789", std::nullopt},
        {"8617012345678", std::nullopt},
    };
    for (const Number& n : numbers) {
        EXPECT_EQ(helper().checkAndTransThePhoneNumber(n.text), n.transformed) << n.text;
        // Both methods have to agree: a number is enough exactly when it can be transformed.
        EXPECT_EQ(helper().isEnoughNumber(n.text), n.transformed.has_value()) << n.text;
    }
    EXPECT_TRUE(helper().numberIsWithHeader("8613912345678"));
    EXPECT_FALSE(helper().numberIsWithHeader("13912345678"));
}

// --- Views ---------------------------------------------------------------------------------------------------

TEST_F(KSToolHelperTest, ViewHelpers) {
    gfx::FontRegistry::FixedFaceScope fixed;
    auto table = ui::View::create({0, 0, 320, 400});
    helper().doFitTableViewNoRefresh(table.get());
    // An assertion rather than an expectation, because the next line reads the first subview.
    ASSERT_EQ(table->subviews().size(), 1u);
    auto watermark = std::dynamic_pointer_cast<ui::ImageView>(table->subviews()[0]);
    ASSERT_TRUE(watermark);
    ASSERT_TRUE(watermark->image());
    // Compares the image pointers: the watermark must be the very image that the skin manager
    // hands out for this key.
    EXPECT_EQ(watermark->image(), KCResManager::sharedInstance()->imageForKey("refresh_watermark"));
    // Centred across the width, 320 / 2 = 160, and 35 points above the top edge of the view.
    EXPECT_EQ(watermark->center(), gfx::Point(160, -35));

    // Scroll views anywhere below stop scrolling to the top; the view itself is left alone.
    auto outer = std::make_shared<ui::ScrollView>(gfx::Rect(0, 0, 100, 100));
    auto inner = std::make_shared<ui::ScrollView>(gfx::Rect(0, 0, 50, 50));
    auto deep = std::make_shared<ui::ScrollView>(gfx::Rect(0, 0, 20, 20));
    auto plain = ui::View::create();
    // The plain view between the scroll views checks that the search passes through views of other
    // kinds, and the deep one that it goes on below a scroll view already found.
    outer->addSubview(plain);
    plain->addSubview(inner);
    inner->addSubview(deep);
    helper().disableScrollsToTopPropertyOnAllSubviewsOf(outer.get());
    EXPECT_TRUE(outer->scrollsToTop());
    EXPECT_FALSE(inner->scrollsToTop());
    EXPECT_FALSE(deep->scrollsToTop());

    // An empty or missing title gives no label at all, so a caller has to check the result before
    // using it.
    EXPECT_FALSE(helper().navLabelWithTitle(""));
    EXPECT_FALSE(helper().navLabelWithTitle(std::nullopt));
    auto title = helper().navLabelWithTitle("凯沃");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "凯沃");
    EXPECT_EQ(title->textColor(), gfx::Color::whiteColor()); // the light skin's "navBarTitle"
    EXPECT_EQ(title->shadowOffset(), gfx::Size(0, -1));
    EXPECT_EQ(title->font().pointSize(), 20);
    EXPECT_EQ(title->backgroundColor(), gfx::Color::clearColor());
    // Two Chinese characters of 20 points make 40, and one line of 5/4 em makes 25; the frame fits
    // the text without a margin.
    EXPECT_EQ(title->frame().size, gfx::Size(40, 25));

    auto field = ui::View::create({0, 0, 100, 30});
    helper().markTextFieldFocused(field.get());
    EXPECT_EQ(field->layer()->cornerRadius(), 3);
    // Clipping goes with the corner radius: without it, content could still be drawn into the
    // rounded corners.
    EXPECT_TRUE(field->layer()->masksToBounds());
    EXPECT_EQ(field->layer()->borderWidth(), 1);
    EXPECT_EQ(field->layer()->borderColor(), gfx::Color::redColor());

    // The amount differs by machine and moment, so only a result above zero can be expected.
    EXPECT_GT(helper().get_free_memory(), 0u);
}

} // namespace
