// The shared utility operations: release tests, time texts, heads-up messages and alerts, local media keys,
// URL tests and the central square of a picture.

#include "KLBaseLibs/KLUtility.h"

#include "KLBaseLibs/KLAlertPresenter.h"
#include "KLBaseLibs/KLRecordingAlertPresenter.h"
#include "KLBaseLibs/KLServerKVSource.h"

#include "platform/base/Clock.h"
#include "platform/device/Device.h"

#include <gtest/gtest.h>

namespace {

// Puts a manual clock, the Shanghai time zone and a recording alert presenter in place of the
// global ones, and restores or clears them afterwards. The members are initialised before the
// constructor body runs, so clock and shown already exist when they are installed.
class KLUtilityOperationsTest : public ::testing::Test {
protected:
    KLUtilityOperationsTest() {
        base::Clock::setCurrent(clock);
        previousZone = base::Date::deviceTimeZone();
        base::Date::setDeviceTimeZone("Asia/Shanghai");
        previousProfile = device::Device::profile();
        KLAlertPresenter::install(shown);
    }
    ~KLUtilityOperationsTest() override {
        KLAlertPresenter::install(nullptr);
        KLServerKVSource::install(nullptr);
        device::Device::setProfile(previousProfile);
        base::Date::setDeviceTimeZone(previousZone);
        base::Clock::setCurrent(nullptr);
    }
    // Starts from the saved profile each time, so successive calls change nothing but the version.
    void systemVersion(std::string version) {
        auto profile = previousProfile;
        profile.systemVersion = std::move(version);
        device::Device::setProfile(profile);
    }

    std::shared_ptr<base::ManualClock> clock = std::make_shared<base::ManualClock>();
    std::shared_ptr<KLRecordingAlertPresenter> shown = std::make_shared<KLRecordingAlertPresenter>();
    std::string previousZone;
    device::DeviceProfile previousProfile;
};

// The parts are compared as numbers, not as text: "10.0" would sort before "5" as text but counts
// as higher. 6.0.1 is below 6.1, and a bare "6" counts as 6.0.
TEST_F(KLUtilityOperationsTest, ReleaseTestsCompareTheDottedNumbers) {
    struct Case {
        const char* version;
        bool five, six, sixOne;
    };
    for (const Case& c :
         {Case{"6.0.1", true, true, false}, Case{"10.0", true, true, true}, Case{"5.1.1", true, false, false},
          Case{"4.3", false, false, false}, Case{"6.1", true, true, true}, Case{"6", true, true, false}}) {
        SCOPED_TRACE(c.version);
        systemVersion(c.version);
        EXPECT_EQ(KLUtility::isHigherIOS5(), c.five);
        EXPECT_EQ(KLUtility::isHigherIOS6(), c.six);
        EXPECT_EQ(KLUtility::isHigherIOS6P1(), c.sixOne);
    }
}

TEST_F(KLUtilityOperationsTest, TimeTextsInTheDeviceZone) {
    // 2014-05-14 00:53:20 in Shanghai.
    EXPECT_EQ(KLUtility::getDateFromSeconds(clock->now()), "12:53");
    // The text uses the twelve-hour clock without a morning or afternoon mark: 00:53 reads 12:53,
    // and thirteen hours later 13:53 reads 01:53.
    EXPECT_EQ(KLUtility::getDateFromSeconds(clock->now() + 13 * 3600), "01:53");
    EXPECT_EQ(KLUtility::getCurrentYearMonthAndDayDate(), "2014-5-14");
    EXPECT_EQ(KLUtility::getCurrentMonthAndDayDate(), "5月14日");
    // One millisecond before a full minute stays in that minute.
    const int64_t milliseconds = (1400000000LL + 40) * 1000 - 1;
    EXPECT_EQ(KLUtility::getFormatTimeFromServerTime(base::Value(milliseconds)), "2014-05-14 00:53");
    // The server time may also arrive as a string of digits.
    EXPECT_EQ(KLUtility::getFormatTimeFromServerTime(base::Value(std::to_string(milliseconds + 1))),
              "2014-05-14 00:54");
}

TEST_F(KLUtilityOperationsTest, HeadsUpMessagesAndTheLocationAlertGoThroughThePresenter) {
    auto view = std::make_shared<int>(0);
    KLUtility::showSimpleAlertView("已复制", view);
    KLUtility::showSimpleHudInCenter("已保存", view);
    const auto headsUps = shown->headsUps();
    ASSERT_EQ(headsUps.size(), 2u);
    EXPECT_EQ(headsUps[0].text, "已复制");
    // The simple alert sits 150 below the centre, the centred variant exactly on it; both go to
    // the presenter as heads-up messages, not as alerts.
    EXPECT_EQ(headsUps[0].centerOffsetY, 150);
    EXPECT_EQ(headsUps[0].hideAfter, 1.3);
    EXPECT_EQ(headsUps[0].containerView, view);
    EXPECT_EQ(headsUps[1].centerOffsetY, 0);

    // No key-value source is installed yet, so the alert falls back to a fixed text.
    KLUtility::showOpenLocationAlertView();
    // With a source, the title comes from the msg_cn field of the JSON text stored under this key.
    // The destructor removes the source again.
    KLServerKVSource::install([](std::string_view key) -> std::optional<std::string> {
        if (key == "40010")
            return R"({"msg_cn":"请打开定位服务"})";
        return std::nullopt;
    });
    KLUtility::showOpenLocationAlertView();
    const auto alerts = shown->alerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].title, "系统服务繁忙，请稍后再试");
    EXPECT_EQ(alerts[1].title, "请打开定位服务");
    EXPECT_FALSE(alerts[1].message);
    EXPECT_FALSE(alerts[1].cancelButtonTitle);
}

TEST_F(KLUtilityOperationsTest, LocalKeysAndUrlTests) {
    const std::string key = KLUtility::getLocalKeyString();
    // The number is the clock in whole seconds since the start of 2001: 1400000000 - 978307200 =
    // 421692800.
    EXPECT_EQ(key, "local://filekey//file421692800");
    clock->advance(0.9);
    // Fractions are cut off, so two keys made within the same second are equal.
    EXPECT_EQ(KLUtility::getLocalKeyString(), key);
    EXPECT_TRUE(KLUtility::IsLocalUrl(key));
    EXPECT_FALSE(KLUtility::IsLocalUrl("http://img/a.jpg"));

    EXPECT_FALSE(KLUtility::isHttpUrl("abc"));
    EXPECT_FALSE(KLUtility::isHttpUrl("htt"));
    // The scheme may stand anywhere in the text, not just at the start. Texts shorter than the
    // scheme must also be handled.
    EXPECT_TRUE(KLUtility::isHttpUrl("see http://a"));
    EXPECT_TRUE(KLUtility::isHttpUrl("https://a"));
    EXPECT_FALSE(KLUtility::isHttpUrl("ftp://a"));

    EXPECT_EQ(KLUtility::getInstanceAddress(nullptr), 0);
    int object = 0;
    // Only the low 32 bits of the address remain, so on a 64-bit system the number cannot be
    // turned back into a pointer and may be negative.
    EXPECT_EQ(KLUtility::getInstanceAddress(&object),
              static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&object))));
}

TEST_F(KLUtilityOperationsTest, TheCentralSquareComesFromTheMiddleWhenItFits) {
    // 6 x 4 pixels: the red value is the column, the green value the row.
    base::Bytes pixels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            pixels.insert(pixels.end(), {uint8_t(x), uint8_t(y), 0, 255});
    // 24 is the length of a row in bytes: 6 pixels of 4 bytes each.
    auto image = gfx::Image::fromPixels(pixels, 6, 4, 24, gfx::PixelLayout::RgbaStraight);
    ASSERT_TRUE(image);

    auto middle = KLUtility::getCentralSquareImage(image, 2);
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->pixelWidth(), 2);
    auto bytes = middle->pixelBytes(gfx::PixelLayout::RgbaStraight);
    // The square starts at column (6 - 2) / 2 = 2 and row (4 - 2) / 2 = 1, which the first pixel's
    // red and green values show.
    EXPECT_EQ(bytes[0], 2); // column 2
    EXPECT_EQ(bytes[1], 1); // row 1

    // A side equal to the picture's height is cut from the top left corner instead; centring would
    // have begun at column (6 - 4) / 2 = 1.
    auto corner = KLUtility::getCentralSquareImage(image, 4);
    ASSERT_TRUE(corner);
    bytes = corner->pixelBytes(gfx::PixelLayout::RgbaStraight);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_FALSE(KLUtility::getCentralSquareImage(nullptr, 4));
}

} // namespace
