/*
 * Checks the helpers that read loosely typed JSON values, tidy collections, compare URLs and call
 * listeners. The value helpers are static functions fed literal inputs, with their results
 * compared directly, so those cases share no state. The listener part needs a small class
 * hierarchy, because there the helpers pick elements by their run-time type. Its recorders write
 * into vectors owned by the test, and one of them empties the listener list in the middle of a
 * call.
 */
#include "KLBaseLibs/Categories/NSArrayKNAdditions.h"
#include "KLBaseLibs/Categories/NSArrayTrimming.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Categories/NSDictionaryLowercaseKeys.h"
#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"
#include "KLBaseLibs/Categories/NSStringURLString.h"

#include "platform/base/Json.h"

#include <gtest/gtest.h>

namespace {

using D = NSDictionaryKNAdditions;

// Text is read as a number from its start, so " -7x" gives -7 and "2.75" gives 2 as an integer.
// Text without a number gives 0, not the default.
TEST(TypedGettersTest, ConversionTable) {
    const base::Value json = base::Json::read(R"({"s12": "12", "s-7x": " -7x", "sabc": "abc", "s2.75": "2.75",
        "i": 42, "big": 5000000000, "neg": -5000000000, "d": 3.9, "dneg": -3.9, "huge": 1e300, "t": true,
        "null": null, "arr": [1], "obj": {"a": 1}})")
                                 .value_or(base::Value());
    // One row holds the expected result of every getter for one key. JSON null, arrays and objects
    // yield the numeric default -1, but a missing key yields 0. For strings it is the other way
    // round: the missing key takes the default, and null and containers are written out as text.
    struct Row {
        const char* key;
        int32_t asInt;
        int64_t asLongLong;
        double asDouble;
        std::string asString;
    };
    // Defaults: int -1, long long -1, double -1, string "def".
    const Row rows[] = {
        {"s12", 12, 12, 12, "12"},
        {"s-7x", -7, -7, -7, " -7x"},
        {"sabc", 0, 0, 0, "abc"},
        {"s2.75", 2, 2, 2.75, "2.75"},
        {"i", 42, 42, 42, "42"},
        {"big", INT32_MAX, 5000000000, 5e9, "5000000000"},
        {"neg", INT32_MIN, -5000000000, -5e9, "-5000000000"},
        {"d", 3, 3, 3.9, "3.9"},
        {"dneg", -3, -3, -3.9, "-3.9"},
        {"huge", INT32_MAX, INT64_MAX, 1e300, "1e+300"},
        {"t", 1, 1, 1, "1"},
        {"null", -1, -1, -1, "<null>"},
        {"arr", -1, -1, -1, "[1]"},
        {"obj", -1, -1, -1, R"({"a":1})"},
        {"missing", 0, 0, 0, "def"},
    };
    // Integers that do not fit are clamped and not wrapped: 5000000000 becomes INT32_MAX, and
    // 1e300 becomes INT64_MAX as a long long. Fractions are cut towards zero, so -3.9 gives -3.
    for (const Row& row : rows) {
        EXPECT_EQ(D::intForKey(json, row.key, -1), row.asInt) << row.key;
        EXPECT_EQ(D::intValueForKey(json, row.key, -1), row.asInt) << row.key;
        // The long getter keeps to the 32-bit range, hence the comparison with asInt and not with
        // asLongLong.
        EXPECT_EQ(D::longForKey(json, row.key, -1), row.asInt) << row.key;
        EXPECT_EQ(D::longLongForKey(json, row.key, -1), row.asLongLong) << row.key;
        EXPECT_EQ(D::timeIntervalForKey(json, row.key, -1), row.asDouble) << row.key;
        // The expected value is narrowed first, because 3.9 as a float differs from 3.9 as a
        // double.
        EXPECT_EQ(D::floatForKey(json, row.key, -1), static_cast<float>(row.asDouble)) << row.key;
        EXPECT_EQ(D::stringForKey(json, row.key, "def"), row.asString) << row.key;
    }
    // A receiver that is no dictionary reads as an empty one.
    EXPECT_EQ(D::intForKey(base::Value(base::Array{1}), "a", 5), 0);
    EXPECT_EQ(D::stringForKey(base::Value(), "a", "def"), "def");
}

// Spaces become %20 and not a plus sign, and text outside ASCII is escaped byte by byte in UTF-8,
// so one Chinese character gives three escapes.
TEST(CollectionHelpersTest, QueryStringAndContainers) {
    EXPECT_EQ(D::queryString({{"key", "v a"}}), "key=v%20a");
    EXPECT_EQ(D::queryString({{"a", 1}, {"b", "中"}}), "a=1&b=%E4%B8%AD");
    EXPECT_EQ(D::queryString({}), "");

    EXPECT_TRUE(NSObjectKNAdditions::isEmptyContainer(base::Value()));
    EXPECT_TRUE(NSObjectKNAdditions::isEmptyContainer(base::Value(base::Array{})));
    EXPECT_TRUE(NSObjectKNAdditions::isEmptyContainer(base::Value(base::Dictionary{})));
    // Emptiness concerns null and containers: an empty string and the number 0 are not empty, and
    // an array that holds one null has an element.
    EXPECT_FALSE(NSObjectKNAdditions::isEmptyContainer(base::Value("")));
    EXPECT_FALSE(NSObjectKNAdditions::isEmptyContainer(base::Value(base::Array{nullptr})));
    EXPECT_FALSE(NSObjectKNAdditions::isEmptyContainer(base::Value(0)));

    // "Name" and "name" fall on the same key once lowered; the value stored under the already
    // lower-case key is the one that stays.
    const base::Dictionary mixed{{"Name", "upper"}, {"name", "lower"}, {"ID", 7}, {"ÄB", 1}};
    EXPECT_EQ(NSDictionaryLowercaseKeys::dictionaryWithLowercaseKeys(mixed),
              (base::Dictionary{{"name", "lower"}, {"id", 7}, {"äb", 1}}));

    EXPECT_EQ(NSArrayTrimming::arrayByTrimming(base::Value(base::Array{""})), base::Value(base::Array{}));
    // Trimming removes empty strings alone, so numbers and nulls keep their places, and a null
    // receiver comes back as null.
    const base::Value kept(base::Array{"a", 1, nullptr});
    EXPECT_EQ(NSArrayTrimming::arrayByTrimming(kept), kept);
    EXPECT_EQ(NSArrayTrimming::arrayByTrimming(base::Value(base::Array{"", "a", "", "b"})),
              base::Value(base::Array{"a", "b"}));
    EXPECT_TRUE(NSArrayTrimming::arrayByTrimming(base::Value()).isNull());

    const base::Array people{base::Dictionary{{"id", 1}, {"name", "a"}}, base::Dictionary{{"id", 2}, {"name", "b"}},
                             base::Dictionary{{"id", 2.0}, {"name", "c"}}};
    // Two entries have an id equal to 2, the later one written as 2.0; the earlier one is
    // returned. An id that matches nothing gives null.
    EXPECT_EQ(NSArrayKNAdditions::objectWithValue(people, 2, "id")["name"], base::Value("b"));
    EXPECT_TRUE(NSArrayKNAdditions::objectWithValue(people, 3, "id").isNull());
}

TEST(CollectionHelpersTest, UrlComparison) {
    using U = NSStringURLString;
    EXPECT_TRUE(U::isEqualToURLString("http://m.kelvor.test/Page/1", "HTTP://M.KELVOR.TEST/page/1/"));
    EXPECT_TRUE(U::isEqualToURLString("http://h/p?a=1", "http://h/p?b=2"));
    EXPECT_TRUE(U::isEqualToURLString("http://h/p#", "http://h/p"));
    EXPECT_FALSE(U::isEqualToURLString("http://h/p", "http://h/q"));
    EXPECT_FALSE(U::isEqualToURLString("http://h/p//", "http://h/p")) << "only one trailing separator goes";
    EXPECT_FALSE(U::isEqualToURLString("http://h/p", std::nullopt));
    // This is the published MD5 test value for "abc", in lower-case hex.
    EXPECT_EQ(U::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

// The virtual destructor makes the type polymorphic, which lets an element be tested for
// LoadDelegate at run time.
struct Listener {
    virtual ~Listener() = default;
};
struct LoadDelegate : Listener {
    virtual void didFinishLoad(int page) = 0;
};
// Both pointers are borrowed from the test and must outlive the recorder. calls has to be set
// before the first callback; list may stay null, and then nothing is cleared.
struct Recorder : LoadDelegate {
    std::vector<int>* calls = nullptr;
    std::vector<std::shared_ptr<Listener>>* list = nullptr;
    void didFinishLoad(int page) override {
        calls->push_back(page);
        if (list) {
            list->clear(); // removing everyone during the call is safe
        }
    }
};

TEST(CollectionHelpersTest, PerformSkipsElementsWithoutTheOperation) {
    std::vector<int> calls;
    std::vector<std::shared_ptr<Listener>> listeners;
    auto first = std::make_shared<Recorder>();
    first->calls = &calls;
    first->list = &listeners;
    auto second = std::make_shared<Recorder>();
    second->calls = &calls;
    // The element in the middle is a plain Listener without didFinishLoad, so it has to be passed
    // over.
    listeners = {first, std::make_shared<Listener>(), second};
    // The first recorder clears the vector while it is being walked, yet the second is still
    // called, giving {3, 3}. perform therefore cannot depend on the caller's vector staying as it
    // was.
    NSArrayKNAdditions::perform<LoadDelegate>(listeners, [](LoadDelegate& d) { d.didFinishLoad(3); });
    EXPECT_EQ(calls, (std::vector<int>{3, 3}));
    EXPECT_TRUE(listeners.empty());

    std::vector<std::weak_ptr<Listener>> weak{second};
    { // an element that is gone is skipped
        // This local is the sole owner, so the weak pointer has expired once the block closes,
        // before perform runs.
        auto gone = std::make_shared<Recorder>();
        weak.push_back(gone);
    }
    NSArrayKNAdditions::perform<LoadDelegate>(weak, [](LoadDelegate& d) { d.didFinishLoad(4); });
    EXPECT_EQ(calls, (std::vector<int>{3, 3, 4}));

    const std::vector<std::shared_ptr<Listener>> mixed{std::make_shared<Listener>(), second};
    // The search goes past elements of other types to the first Recorder and gives null when there
    // is none.
    EXPECT_EQ(NSArrayKNAdditions::objectWithClass<Recorder>(mixed), second);
    EXPECT_EQ(NSArrayKNAdditions::objectWithClass<Recorder>(std::vector<std::shared_ptr<Listener>>{}), nullptr);
}

} // namespace
