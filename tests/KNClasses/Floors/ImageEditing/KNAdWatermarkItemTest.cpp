// An advert watermark read from the server's entry and kept in an archive.

#include "KNClasses/Floors/ImageEditing/KNAdWatermarkItem.h"

#include "platform/base/Date.h"
#include "platform/base/Json.h"
#include "platform/base/KeyedUnarchiver.h"

#include <gtest/gtest.h>

// Runs server entries through initWithDictionary and reads the item's fields back, then sends a
// filled item through the keyed archiver and out again. The first test pins how the key, type and
// end day convert, malformed values included; the second covers the archive with a picture
// attached and then without one.
TEST(KNAdWatermarkItemTest, EntriesGiveThePlaceTypeAndLastDay) {
    const double may31 = base::Date::parse("2014-05-31 00:00", "yyyy-MM-dd HH:mm")->timeIntervalSince1970();
    struct Case {
        const char* entry;
        uint32_t index;
        int32_t type;
        double validDate;
    };
    // The key counts from 1 and index from 0, so 1 gives 0 and "4" gives 3. A missing, zero or
    // negative key gives 0 instead of wrapping the unsigned index. Numbers and numeric strings
    // both pass, while an array as type, or an end day that is not an eight-digit date, falls back
    // to 0.
    const Case cases[] = {
        {R"({"location_key":1,"watermark_type":2,"endtime":"20140531"})", 0, 2, may31},
        {R"({"location_key":"4","watermark_type":"1","endtime":20140531})", 3, 1, may31},
        {R"({"watermark_type":1,"endtime":"2014-5-31"})", 0, 1, 0},
        {R"({"location_key":0,"watermark_type":[1],"endtime":"2014053"})", 0, 0, 0},
        {R"({"location_key":-3,"endtime":"abcdefgh"})", 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto item = KNAdWatermarkItem::initWithDictionary(base::Json::read(c.entry).value_or(base::Value()));
        EXPECT_EQ(item->index, c.index) << c.entry;
        EXPECT_EQ(item->type, c.type) << c.entry;
        EXPECT_EQ(item->validDate, c.validDate) << c.entry;
    }
    const auto named = KNAdWatermarkItem::initWithDictionary(
        base::Json::read(R"({"pic_url":"http://img/a.png","page_id":600000001,"page_name":"凯沃美食"})")
            .value_or(base::Value()));
    EXPECT_EQ(named->imageUrl, "http://img/a.png");
    EXPECT_EQ(named->pageId, "600000001");
    EXPECT_EQ(named->pageName, "凯沃美食");
}

TEST(KNAdWatermarkItemTest, AnArchivedItemComesBackWithItsPicture) {
    const auto item = KNAdWatermarkItem::initWithDictionary(
        base::Json::read(
            R"({"location_key":3,"watermark_type":1,"pic_url":"http://img/s.png","endtime":"20300101","page_id":"7","page_name":"p"})")
            .value_or(base::Value()));
    auto bitmap = gfx::Bitmap::create(6, 4, true);
    item->webImageManagerDidFinishWithImage(gfx::Image::create(bitmap));
    const auto data = base::KeyedArchiver::archivedData(*item);
    const auto back = base::KeyedUnarchiver::unarchiveObjectWithData<KNAdWatermarkItem>(data);
    ASSERT_NE(back, nullptr);
    // The key 3 became index 2 when the entry was read, so decoding must not subtract one again.
    EXPECT_EQ(back->index, 2u);
    EXPECT_EQ(back->type, 1);
    EXPECT_EQ(back->imageUrl, item->imageUrl);
    EXPECT_EQ(back->validDate, item->validDate);
    EXPECT_EQ(back->pageId, "7");
    EXPECT_EQ(back->pageName, "p");
    ASSERT_TRUE(back->watermarkImage);
    EXPECT_EQ(back->watermarkImage->pixelWidth(), 6);

    // Without a picture nothing is stored for it.
    item->watermarkImage.reset();
    // Goes through the encoded value directly, without the byte form used above.
    const auto bare = KNAdWatermarkItem::decoded(base::KeyedArchiver::encodedValue(*item));
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(bare->watermarkImage);
}
