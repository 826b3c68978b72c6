// The watermarks' weather: the fixed type table, a report read from the reply, and the parser that always
// hands over something to show, from the server, the hour-old cache, or clear weather.

#include "KNClasses/Floors/ImageEditing/KNWeatherPaser.h"

#include "platform/base/Clock.h"
#include "platform/base/Json.h"
#include "platform/base/UserDefaults.h"

#include "tests/KCCommon/ApiFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Writes down what the parser reports: one text for the call and, at the same position, the first
// weather item on offer at that moment, or null if there was none. A failure is noted as its
// domain and code.
class Recorder : public KNWeatherPaserDelegate {
public:
    void weatherParseSuccessed(KNWeatherPaser& parser) override { record("success", parser); }
    void weatherParseFaild(KNWeatherPaser& parser, const base::Status& why) override {
        record("fail " + why.domain() + " " + std::to_string(why.code()), parser);
    }
    void record(std::string call, KNWeatherPaser& parser) {
        calls.push_back(std::move(call));
        // The item is kept by shared pointer, so it can still be looked at after the parser has
        // emptied its array, as it does with a stale record.
        shown.push_back(parser.weatherItemsArray().empty() ? nullptr : parser.weatherItemsArray().front());
    }
    std::vector<std::string> calls;
    std::vector<std::shared_ptr<KNWeatherItem>> shown;
};

class WeatherTest : public apitest::ApiFixture {
protected:
    void SetUp() override {
        ApiFixture::SetUp();
        // The last weather is kept in the user defaults, which every parser shares, so a record
        // left behind would change the outcome of the next test.
        clearCache();
        parser.setDelegate(recorder);
    }
    void TearDown() override {
        clearCache();
        ApiFixture::TearDown();
    }
    static void clearCache() {
        auto& defaults = base::UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(KNWeatherPaser::keyForLastCampWeatherItem);
        defaults.removeObjectForKey(KNWeatherPaser::keyForLastCampDate);
    }
    // A record stored as the last weather `age` seconds ago.
    static void storeAged(double age, bool withTemperature = true) {
        KNWeatherItem item;
        item.cityName = "杭州";
        if (withTemperature) {
            item.temperatureString = "18";
        }
        // Saving stamps the record with the present time, so the wanted date must be written
        // afterwards. A negative age puts the date in the future.
        KNWeatherPaser::saveWeatherToCach(item);
        base::UserDefaults::standardUserDefaults().setDouble(base::Clock::currentNow() - age,
                                                             KNWeatherPaser::keyForLastCampDate);
    }
    // The wait ends as soon as a call is on record, so a test that asks twice must clear
    // recorder->calls in between. settle() then lets remaining work finish, so that an unwanted
    // second callback would be seen as well.
    void ask(const char* lat, const char* lon) {
        parser.latitude = base::Value(lat);
        parser.longitude = base::Value(lon);
        parser.startAsyncParse();
        EXPECT_TRUE(runUntil([&] { return !recorder->calls.empty(); }));
        settle();
    }

    KNWeatherPaser parser;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

} // namespace

TEST(WeatherItem, TheTypeTableGivesTitlesAndIconNamesOfEachStyle) {
    struct Case {
        int32_t type;
        std::string title;
        std::string iconA;
        std::string iconB;
    };
    const Case cases[] = {
        {0, "龙卷风", "watermark_tornado_icon_a", "watermark_wind_icon_b"},
        {19, "粉尘", "watermark_wind_icon_a", "watermark_haze_icon_b"},
        {31, "晴", "watermark_sunny_icon_a", "watermark_sunny_icon_b"},
        {47, "雷阵雨", "watermark_thundershower_icon_a", "watermark_rain_icon_b"},
    };
    const base::Array style1 = KNWeatherItem::iconNamesAndTitlesArrayForStyle(1);
    const base::Array style2 = KNWeatherItem::iconNamesAndTitlesArrayForStyle(2);
    // Types run from 0 to 47 and an entry's position is its type, which is why the loop below can
    // index the arrays by type.
    ASSERT_EQ(style1.size(), 48u);
    ASSERT_EQ(style2.size(), 48u);
    for (const Case& c : cases) {
        EXPECT_EQ(KNWeatherItem::titleForWeatherType(c.type), c.title);
        EXPECT_EQ(style1[size_t(c.type)][KNWeatherItem::kWeatherType].asInt64(), c.type);
        EXPECT_EQ(style1[size_t(c.type)][KNWeatherItem::kWeatherIconName].asString(), c.iconA);
        EXPECT_EQ(style2[size_t(c.type)][KNWeatherItem::kWeatherIconName].asString(), c.iconB);
    }
    // Any style but 2 is style 1.
    EXPECT_EQ(KNWeatherItem::iconNamesAndTitlesArrayForStyle(7)[0][KNWeatherItem::kWeatherIconName].asString(),
              "watermark_tornado_icon_a");
    // These are the neighbours of the valid range. The title falls back to clear weather, but the
    // icon is null, so a caller has to cope with having no picture.
    for (const int32_t outside : {-1, 48}) {
        EXPECT_EQ(KNWeatherItem::titleForWeatherType(outside), "晴");
        EXPECT_FALSE(KNWeatherItem::weatherIconImageForWeatherType(outside, 1));
    }
    // A text without its style digit gets no icon.
    const base::Array partial = KNWeatherItem::dealIconNameTitlesArray({"5_雨夹雪_rainsnow.png", "x"}, 1);
    EXPECT_EQ(partial[0][KNWeatherItem::kWeatherTitle].asString(), "雨夹雪");
    EXPECT_FALSE(partial[0].contains(KNWeatherItem::kWeatherIconName));
    EXPECT_FALSE(partial[1].contains(KNWeatherItem::kWeatherType));
}

TEST(WeatherItem, AReportFillsItsGapsWithClearWeatherAndASentence) {
    // Which sentence is given isn't fixed, so the checks ask only that it is one of these four.
    const std::set<std::string> sentences{"早起的viz有主人疼", "这张照片不错呀", "世界这么大，你猜我在哪",
                                          "生活这么灿烂，不微笑怎么办"};
    // The temperature comes as a number but is kept as text, while the type and the pm value come
    // as text and are kept as numbers.
    const KNWeatherItem full(
        base::Json::read(R"({"city":"北京","temp":23,"weather":"3","shortwords":"好天","pm":"75"})")
            .value_or(base::Value()));
    EXPECT_EQ(full.cityName, "北京");
    EXPECT_EQ(full.temperatureString, "23");
    EXPECT_EQ(full.weatherType, 3);
    EXPECT_EQ(full.caption, "雷雨");
    EXPECT_EQ(full.shortWords, "好天");
    EXPECT_EQ(full.pmValue, 75);
    EXPECT_TRUE(full.isDataLegal());

    // No type is clear weather, not a tornado; an empty sentence is replaced; no temperature is not legal.
    const KNWeatherItem sparse(base::Json::read(R"({"city":"北京","shortwords":""})").value_or(base::Value()));
    EXPECT_EQ(sparse.weatherType, KNWeatherItem::kClearType);
    EXPECT_EQ(sparse.caption, "晴");
    EXPECT_TRUE(sentences.count(sparse.shortWords));
    EXPECT_FALSE(sparse.isDataLegal());
    // An object can't be read as a type, so it counts as no type at all.
    const KNWeatherItem odd(base::Json::read(R"({"weather":{"a":1},"temp":""})").value_or(base::Value()));
    EXPECT_EQ(odd.weatherType, KNWeatherItem::kClearType);
    EXPECT_TRUE(odd.isDataLegal()); // an empty temperature is still one

    const KNWeatherItem fresh;
    EXPECT_EQ(fresh.caption, "晴");
    EXPECT_TRUE(sentences.count(fresh.shortWords));
}

TEST_F(WeatherTest, AReportIsShownAndKeptForAnHour) {
    ask("39904", "116407");
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"success"}));
    ASSERT_TRUE(recorder->shown[0]);
    // This caption differs from the plain clear weather used as a fallback, so it shows that the
    // server's report was read.
    EXPECT_EQ(recorder->shown[0]->caption, "转晴");
    EXPECT_EQ(recorder->shown[0]->temperatureString, "23");
    const auto sent = server.lastRequest("weather/get")->params;
    EXPECT_EQ(sent.value("lat"), "39904");
    EXPECT_EQ(sent.value("lon"), "116407");

    // A second parser shares nothing with the first but the stored record, so its success shows
    // that the report was saved. It answers before returning, so no waiting is needed.
    KNWeatherPaser again;
    auto second = std::make_shared<Recorder>();
    again.setDelegate(second);
    EXPECT_TRUE(again.parseCachWeather());
    EXPECT_EQ(second->calls, (std::vector<std::string>{"success"}));
    EXPECT_EQ(second->shown[0]->cityName, "北京");
}

TEST_F(WeatherTest, TheCacheIsFreshUnderAnHourEitherWayAndOnlyWithATemperature) {
    struct Case {
        double age;
        bool temperature;
        bool fresh;
    };
    // The limit is strict: 3599 seconds is fresh and 3600 is not. A date half an hour ahead is
    // fresh too, since the distance counts and not its direction. One minute old but without a
    // temperature is refused.
    const Case cases[] = {{3599, true, true}, {3600, true, false}, {-1800, true, true}, {60, false, false}};
    for (const Case& c : cases) {
        storeAged(c.age, c.temperature);
        KNWeatherPaser cached;
        auto heard = std::make_shared<Recorder>();
        cached.setDelegate(heard);
        const auto read = cached.parseCachWeather();
        EXPECT_EQ(read.has_value(), c.fresh) << c.age;
        // The error is read only for a stale case; for a fresh one the || stops before it, as
        // there is no error to read.
        EXPECT_TRUE(c.fresh || read.error().is(WeatherCacheMiss::Stale)) << c.age;
        // The old record is shown either way before a new one is fetched.
        ASSERT_EQ(heard->calls, (std::vector<std::string>{"success"})) << c.age;
        EXPECT_EQ(heard->shown[0]->cityName, "杭州");
        // A stale record is handed to the delegate and then dropped from the array, so it can't
        // mix with the report fetched next.
        EXPECT_EQ(cached.weatherItemsArray().size(), c.fresh ? 1u : 0u) << c.age;
    }
    clearCache();
    KNWeatherPaser never;
    auto heard = std::make_shared<Recorder>();
    never.setDelegate(heard);
    const auto read = never.parseCachWeather();
    ASSERT_FALSE(read);
    // Having no record is told apart from having an old one, yet the delegate still gets clear
    // weather to show.
    EXPECT_TRUE(read.error().is(WeatherCacheMiss::NotCached));
    EXPECT_EQ(heard->shown[0]->caption, "晴");
}

TEST_F(WeatherTest, FailuresStillHandOverWeatherToShow) {
    // No coordinate: at once, nothing to show.
    parser.startAsyncParse();
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"fail weather 1"}));
    EXPECT_TRUE(parser.weatherItemsArray().empty());
    // Only the calls are cleared, not the items shown, so from here on the newest item is read
    // with back().
    recorder->calls.clear();

    // A place without a report: the message and clear weather.
    ask("0", "0");
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"fail weather 2"}));
    EXPECT_EQ(recorder->shown.back()->caption, "晴");
    ASSERT_FALSE(shown->headsUps().empty());
    EXPECT_EQ(shown->headsUps().back().text, KNWeatherPaser::kUnsupportedCity);
    // The clear weather shown after a failure must not be stored, or it would pass for a real
    // report during the next hour.
    EXPECT_FALSE(base::UserDefaults::standardUserDefaults().dataForKey(KNWeatherPaser::keyForLastCampWeatherItem));

    // A failed request shows the weather of the past day, not older.
    struct Case {
        double age;
        std::string call;
        std::string city;
    };
    // Two hours is too old for the fresh cache but within the past day, so the failed request ends
    // in success with the old city. Two days is beyond that, so the error is passed on with clear
    // weather, whose city is empty.
    const Case cases[] = {{7200, "success", "杭州"}, {2 * 86400, "fail Kelvor 500", ""}};
    for (const Case& c : cases) {
        storeAged(c.age);
        recorder->calls.clear();
        // The fault applies to the next request only, so it is set again for each case.
        server.faults().failNext("weather/get", server::Fault::error(500, "busy"));
        ask("39904", "116407");
        EXPECT_EQ(recorder->calls, (std::vector<std::string>{c.call})) << c.age;
        EXPECT_EQ(recorder->shown.back()->cityName, c.city) << c.age;
    }
}

TEST_F(WeatherTest, ABrokenReplyGivesClearWeatherAndKeepsTheCache) {
    for (const server::Fault::Kind kind :
         {server::Fault::EmptyBody, server::Fault::TruncatedBody, server::Fault::NonUtf8Body}) {
        recorder->calls.clear();
        server.faults().failNext("weather/get", kind);
        ask("39904", "116407");
        ASSERT_EQ(recorder->calls.size(), 1u) << server::Fault::name(kind);
        // The three broken bodies may fail with different codes, so only the start of the text is
        // compared.
        EXPECT_EQ(recorder->calls[0].rfind("fail", 0), 0u) << server::Fault::name(kind);
        EXPECT_EQ(recorder->shown.back()->caption, "晴");
    }
    // SetUp removed the record, so its absence here means that none of the broken replies was
    // saved.
    EXPECT_FALSE(base::UserDefaults::standardUserDefaults().dataForKey(KNWeatherPaser::keyForLastCampWeatherItem));
}
