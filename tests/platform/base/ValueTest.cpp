/*
 * Checks base::Value, which holds null, a bool, a number, text, bytes, an array or a dictionary,
 * along with the number casts and the Dictionary it builds on. Values go in as literals or through
 * DocumentBuilder and come out through typed getters and lookups, where a mismatch gives nullopt,
 * null or an empty container instead of an error. Copies act as independent values: a change to
 * one must not show in another, also across threads. Dictionary is kept sorted by the bytes of its
 * keys, which lets the tests compare it step by step with a std::map.
 */
#include "platform/base/Value.h"
#include "platform/base/NumberCast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <thread>
#include <utility>

using base::Array;
using base::Bytes;
using base::Dictionary;
using base::Value;

TEST(Value, KindsFromLiterals) {
    struct Case {
        Value value;
        Value::Kind kind;
    };
    // The text literal is a case of its own: a pointer converts to bool by a built-in conversion,
    // which C++ prefers to a conversion through std::string, so without care "short" would become
    // a Bool.
    const Case cases[] = {
        {Value(), Value::Kind::Null},
        {nullptr, Value::Kind::Null},
        {true, Value::Kind::Bool},
        {42, Value::Kind::Int64},
        {int64_t{-7}, Value::Kind::Int64},
        {uint8_t{200}, Value::Kind::Int64},
        {2.5, Value::Kind::Double},
        {"short", Value::Kind::String},
        {std::string("a text long enough for shared storage"), Value::Kind::String},
        {Bytes{1, 2, 3}, Value::Kind::Bytes},
        {Array{1, "two", 3.0}, Value::Kind::Array},
        {Dictionary{{"a", 1}}, Value::Kind::Dictionary},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.kind(), c.kind) << static_cast<int>(c.kind);
}

TEST(Value, NumbersConvertAmongThemselvesOnly) {
    // Doubles are cut towards zero. NaN and values beyond the range give nullopt, as casting them
    // would be undefined behaviour; 1e19 is above the largest int64, about 9.22e18.
    EXPECT_EQ(Value(3.9).asInt64(), 3);
    EXPECT_EQ(Value(-3.9).asInt64(), -3);
    EXPECT_EQ(Value(std::nan("")).asInt64(), std::nullopt);
    EXPECT_EQ(Value(1e19).asInt64(), std::nullopt);
    // The lower end is -2^63, which a double holds exactly, so it is still in range.
    EXPECT_EQ(Value(-9223372036854775808.0).asInt64(), INT64_MIN);
    EXPECT_EQ(Value(true).asInt64(), 1);
    EXPECT_EQ(Value(int64_t{1} << 60).asDouble(), std::ldexp(1.0, 60));
    EXPECT_EQ(Value(0.0).asBool(), false);
    EXPECT_EQ(Value(2).asBool(), true);
    EXPECT_EQ(Value(INT64_MAX).asInt64(), INT64_MAX);

    // Texts and containers never turn into numbers, nor numbers into texts.
    EXPECT_EQ(Value("12").asInt64(), std::nullopt);
    EXPECT_EQ(Value("1").asBool(), std::nullopt);
    EXPECT_EQ(Value(12).asString(), std::nullopt);
    EXPECT_EQ(Value().asDouble(), std::nullopt);
    EXPECT_TRUE(Value(12).asArray().empty());
    EXPECT_TRUE(Value("x").asDictionary().empty());

    // An unsigned value beyond int64 is kept as a double rather than wrapped.
    Value big(std::numeric_limits<uint64_t>::max());
    EXPECT_TRUE(big.isDouble());
    // A double cannot hold 2^64 - 1. The stored value and this literal both round to 2^64, so they
    // compare equal.
    EXPECT_EQ(*big.asDouble(), 18446744073709551615.0);
}

// Numbers from outside as integers: truncated, held at the type's ends, 0 for NaN; other kinds give nothing.
TEST(Value, OutsideNumbersBecomeIntegersWithinTheirRange) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    EXPECT_EQ(base::saturatingCast<int64_t>(2e75), kMax);
    EXPECT_EQ(base::saturatingCast<int64_t>(-1e70), kMin);
    // The largest int64 has no exact double, and this literal rounds up to 2^63. A range check
    // against that double has to treat equality as too large, or the cast would overflow.
    EXPECT_EQ(base::saturatingCast<int64_t>(9223372036854775807.0), kMax) << "2^63 as a double";
    EXPECT_EQ(base::saturatingCast<int64_t>(-3.9), -3);
    EXPECT_EQ(base::saturatingCast<int64_t>(std::nan("")), 0);
    EXPECT_EQ(base::saturatingCast<int32_t>(3e9), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(base::saturatingCast<uint32_t>(-5.0), 0u);
    // Where asInt64() gives nullopt for a number out of range, integerOf() gives the nearest end.
    // It comes back empty for kinds that are not numbers.
    EXPECT_EQ(base::integerOf(Value(2e75)), kMax);
    EXPECT_EQ(base::integerOf(Value(int64_t{42})), 42);
    EXPECT_EQ(base::integerOf(Value(true)), 1);
    EXPECT_EQ(base::integerOf(Value(7.9)), 7);
    EXPECT_FALSE(base::integerOf(Value("42")));
    EXPECT_FALSE(base::integerOf(Value()));
}

TEST(Value, StringsShortAndLongKeepTheirBytes) {
    for (size_t length : {0u, 1u, 14u, 15u, 100u}) {
        std::string text(length, 'x');
        // Three letters are replaced by the three bytes of one UTF-8 character, so the length
        // stays as chosen. Texts of up to 3 bytes have no room for it after the first letter.
        if (length > 3)
            text.replace(1, 3, "\xE4\xB8\xAD"); // 中
        Value value(text);
        ASSERT_TRUE(value.isString());
        EXPECT_EQ(*value.asString(), text);
        Value copy = value;
        EXPECT_EQ(*copy.asString(), text);
        EXPECT_EQ(copy, value);
    }
    // The explicit length keeps the zero byte in the text; code that measured it as a C string
    // would give 1 instead of 3.
    std::string withNul("a\0b", 3);
    EXPECT_EQ(Value(withNul).asString()->size(), 3u);
}

TEST(Value, LookupGivesNullWhenMissing) {
    // This id is 2^53 + 1, the first positive integer a double cannot hold, so it survives only if
    // it is kept as an integer.
    const Value feed = Dictionary{{"id", int64_t{9007199254740993}},
                                  {"user", Dictionary{{"name", "小明"}}},
                                  {"tags", Array{"a", "b"}},
                                  {"empty", nullptr}};
    EXPECT_EQ(feed["id"].asInt64(), 9007199254740993);
    EXPECT_EQ(feed["user"]["name"].asString(), "小明");
    EXPECT_EQ(feed["tags"][1].asString(), "b");
    // An index past the end, a missing key and a lookup in a value of the wrong kind all give
    // null, and a lookup in null gives null again. Chains therefore need no checks on the way.
    EXPECT_TRUE(feed["tags"][2].isNull());
    EXPECT_TRUE(feed["missing"]["deeper"].isNull());
    EXPECT_TRUE(feed["id"]["not a dictionary"].isNull());
    EXPECT_TRUE(feed[0].isNull());
    // A stored null and a missing key read alike; contains() tells them apart.
    EXPECT_TRUE(feed.contains("empty"));
    EXPECT_FALSE(feed.contains("missing"));
    EXPECT_EQ(feed.size(), 4u);
}

TEST(Value, TemporariesHandOutOwnedCopies) {
    auto make = [] { return Value(Dictionary{{"name", std::string(40, 'n')}, {"list", Array{1, 2}}}); };
    // On a temporary, the getters have to return owning types, since a view would point into
    // storage that ends with the expression. Checking the types here turns a slip into a build
    // failure.
    static_assert(std::is_same_v<decltype(make().asString()), std::optional<std::string>>);
    static_assert(std::is_same_v<decltype(make()["name"]), Value>);
    std::optional<std::string> name = make()["name"].asString();
    EXPECT_EQ(name, std::string(40, 'n'));
    int sum = 0;
    // The temporary value may be gone before the loop body runs, so asArray() has to hand over an
    // array of its own, which the loop keeps alive.
    for (const Value& item : make()["list"].asArray())
        sum += static_cast<int>(*item.asInt64());
    EXPECT_EQ(sum, 3);
}

TEST(Value, ChangesDoNotReachCopies) {
    Value original = Dictionary{{"list", Array{1, 2}}, {"name", "a"}};
    Value copy = original;
    copy.set("name", "b");
    copy.mutableDictionary().set("extra", true);
    // This is a copy too: the append reaches neither the copied dictionary nor the original until
    // set() puts the list back.
    Value list = copy["list"];
    list.append(3);
    copy.set("list", list);

    EXPECT_EQ(original, (Value(Dictionary{{"list", Array{1, 2}}, {"name", "a"}})));
    EXPECT_EQ(copy["name"].asString(), "b");
    EXPECT_EQ(copy["list"].size(), 3u);
    EXPECT_TRUE(copy.erase("extra"));
    EXPECT_FALSE(copy.erase("extra"));
    EXPECT_FALSE(original.contains("extra"));

    // Changing as a dictionary makes the value one.
    Value fresh;
    fresh.set("k", 1);
    EXPECT_TRUE(fresh.isDictionary());
    Value number = 5;
    // Appending to something that is not an array drops the old value and starts a new array: the
    // result is ["x"], not [5, "x"].
    number.append("x");
    EXPECT_EQ(number, Value(Array{"x"}));
}

TEST(Value, AssigningAPartOfItselfKeepsThePart) {
    Value v = Dictionary{{"child", Dictionary{{"name", std::string(30, 'c')}}}};
    // The child lives inside the dictionary that the assignment replaces, so it has to be taken
    // before the old contents are released.
    v = v["child"];
    EXPECT_EQ(v["name"].asString(), std::string(30, 'c'));

    Value list = Array{Array{1, 2}, 3};
    // The same with a move: the source is an element of the very array being replaced.
    list = std::move(list.mutableArray()[0]);
    EXPECT_EQ(list, Value(Array{1, 2}));
}

TEST(Value, DictionaryIsSortedAndLaterDuplicateWins) {
    Dictionary d{{"b", 1}, {"a", 2}, {"c", 3}, {"a", 4}};
    std::string keys;
    for (const auto& [key, value] : d)
        keys += key;
    EXPECT_EQ(keys, "abc");
    EXPECT_EQ(d.find("a").asInt64(), 4);

    std::vector<Dictionary::Entry> many;
    // Counting down from 99 gives each of the 50 keys twice, the larger number first, so the
    // number below 50 has to win.
    for (int i = 99; i >= 0; --i)
        many.emplace_back("k" + std::to_string(i % 50), i);
    Dictionary big = Dictionary::fromEntries(std::move(many));
    EXPECT_EQ(big.size(), 50u);
    EXPECT_EQ(big.find("k7").asInt64(), 7); // the later of 57 and 7
    // The order is that of the text, so "k10" comes before "k2".
    EXPECT_TRUE(std::is_sorted(big.begin(), big.end(), [](auto& x, auto& y) { return x.first < y.first; }));
}

TEST(Value, KeysOfEveryLengthKeepTheirBytesAndOrder) {
    // Around the length kept inline (15), with bytes a C string would stop at and bytes above 0x7F.
    std::vector<std::string> keys = {"", std::string(1, '\0'), std::string("a\0b", 3), "\xE4\xB8\xAD", "\x7F"};
    for (size_t n : {1, 7, 8, 14, 15, 16, 17, 40}) {
        keys.push_back(std::string(n, 'k'));
        // As long as the key before it, but with a last byte of 0xFF. Bytes have to compare as
        // unsigned: as a signed char 0xFF is -1 and would sort before 'k'.
        keys.push_back(std::string(n - 1, 'k') + "\xFF");
    }
    std::map<std::string, int64_t> model;
    Dictionary d;
    for (size_t i = 0; i < keys.size(); ++i) {
        d.set(keys[i], static_cast<int64_t>(i));
        // std::string compares its bytes as unsigned, so the map's order is the one expected from
        // the dictionary.
        model[keys[i]] = static_cast<int64_t>(i);
    }
    const Dictionary copy = d;
    Dictionary moved = std::move(d);
    for (const Dictionary* dictionary : {&copy, &std::as_const(moved)}) {
        ASSERT_EQ(dictionary->size(), model.size());
        auto expected = model.begin();
        for (const auto& [key, value] : *dictionary) {
            EXPECT_EQ(std::string_view(key), expected->first);
            EXPECT_EQ(key.size(), expected->first.size());
            // A key ends in a zero byte at any of these lengths, also right at the inline limit.
            // As keys may contain zero bytes themselves, size() gives the length and not the
            // terminator.
            EXPECT_EQ(key.c_str()[key.size()], '\0');
            EXPECT_EQ(value.asInt64(), expected->second);
            EXPECT_EQ(dictionary->find(expected->first).asInt64(), expected->second);
            ++expected;
        }
    }
}

TEST(Value, Equality) {
    // Integers and doubles compare by their numeric value, also inside arrays and dictionaries. A
    // bool equals no number, although asInt64() turns true into 1.
    EXPECT_EQ(Value(1), Value(1.0));
    EXPECT_NE(Value(1), Value(1.5));
    // Converting the integer to a double first would round it up to 2^63 as well and wrongly make
    // the two equal.
    EXPECT_NE(Value(INT64_MAX), Value(9223372036854775807.0)); // the double is 2^63, one above
    EXPECT_NE(Value(true), Value(1));
    EXPECT_NE(Value(), Value(0));
    EXPECT_NE(Value("1"), Value(1));
    EXPECT_EQ(Value(Bytes{1, 2}), Value(Bytes{1, 2}));
    EXPECT_NE(Value(Bytes{1, 2}), Value(Bytes{1}));
    EXPECT_EQ(Value(Array{1, Dictionary{{"a", "x"}}}), Value(Array{1.0, Dictionary{{"a", "x"}}}));
    EXPECT_NE(Value(Dictionary{{"a", 1}}), Value(Dictionary{{"b", 1}}));
}

TEST(Value, SharedValuesCanBeReadAndCopiedFromManyThreads) {
    Value shared = Dictionary{{"items", Array{}}, {"title", std::string(64, 't')}};
    shared.set("items", Array(100, Value("element that is longer than inline")));
    const Value expected = shared;

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared, t] {
            for (int i = 0; i < 2000; ++i) {
                // The threads copy the shared value without a lock and change their own copies
                // alone; the shared one is just read.
                Value mine = shared;
                mine.set("thread", t);
                Value items = mine["items"];
                items.append(i);
                ASSERT_EQ(items.size(), 101u);
                ASSERT_EQ(mine["title"].asString()->size(), 64u);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(shared, expected);
    // The expected value is itself a copy, so a change leaking into storage common to both could
    // alter them alike and pass the comparison above. The plain count would still show it.
    EXPECT_EQ(shared["items"].size(), 100u);
}

TEST(Value, DictionaryEditsMatchAnOrderedMap) {
    // Inserts at the front, middle and end, replacements and erasures, with growth on the way; copies and
    // moves taken along the way keep what they had.
    std::map<std::string, int64_t> model;
    Dictionary d;
    std::vector<std::pair<Dictionary, std::map<std::string, int64_t>>> snapshots;
    auto same = [](const Dictionary& dictionary, const std::map<std::string, int64_t>& expected) {
        // Comparing the sizes first keeps the map's iterator from running past its end in the
        // loop.
        if (dictionary.size() != expected.size())
            return false;
        auto it = expected.begin();
        for (const auto& [key, value] : dictionary) {
            if (key != it->first || value.asInt64() != it->second)
                return false;
            ++it;
        }
        return true;
    };
    // A fixed seed makes a failing step repeatable; the unsigned arithmetic wraps by definition.
    uint32_t seed = 7;
    for (int step = 0; step < 400; ++step) {
        seed = seed * 1103515245 + 12345;
        // Half of the keys are runs of 1 to 20 equal letters, on both sides of the inline length
        // of 15. The others come from a pool of 40 names, so replacements and erasures often meet
        // a key that exists.
        const std::string key = (seed >> 20) % 2 ? std::string(1 + (seed >> 8) % 20, 'a' + (seed >> 12) % 26)
                                                 : "k" + std::to_string((seed >> 16) % 40);
        if ((seed >> 24) % 3 == 0) {
            // The key may be absent, and then both sides have to report that nothing was erased.
            EXPECT_EQ(d.erase(key), model.erase(key) == 1) << key;
        } else {
            d.set(key, step);
            model[key] = step;
        }
        ASSERT_TRUE(same(d, model)) << "step " << step;
        if (step % 50 == 0)
            snapshots.emplace_back(d, model);
    }
    // The copies taken at steps 0, 50 and so on up to 350 are compared after all later edits, each
    // with the map of its own moment.
    for (const auto& [copy, expected] : snapshots)
        EXPECT_TRUE(same(copy, expected));

    Dictionary moved = std::move(d);
    EXPECT_TRUE(d.empty());
    EXPECT_TRUE(same(moved, model));
    // The emptied dictionary can be assigned to again, and clearing it must then leave the one it
    // was copied from untouched.
    d = moved;
    d.clear();
    EXPECT_TRUE(same(moved, model));
    EXPECT_EQ(d, Dictionary());
}

TEST(Value, ValuesMadeOnOneThreadAndDroppedOnAnother) {
    // Storage freed on a thread other than the one that made it, and by a thread that is ending; sanitizer
    // builds also check that no block is lost or used after it was freed.
    auto make = [](int i) {
        return Value(Dictionary{{"id", i},
                                {"name", "member number " + std::to_string(i)},
                                {"tags", Array{"a", std::string(30, 't'), Dictionary{{"k", i}}}}});
    };
    std::vector<Value> made;
    // Each thread is joined before the next begins, so the vector is used by one thread at a time
    // and needs no lock.
    std::thread([&] {
        for (int i = 0; i < 2000; ++i)
            made.push_back(make(i));
    }).join();
    // These copies have to stay whole when the second thread clears the vector, although the
    // thread that made them has ended by then.
    std::vector<Value> kept(made.begin(), made.begin() + 10);
    std::thread([&] {
        thread_local Value late; // destroyed as the thread ends, before the thread gives its kept blocks back
        late = make(-1);
        // Releases here what the first thread made; the loop after it then makes new values on
        // this thread.
        made.clear();
        for (int i = 0; i < 2000; ++i)
            made.push_back(make(i));
        made.clear();
        EXPECT_EQ(late["tags"][2]["k"].asInt64(), -1);
    }).join();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(kept[i], make(i));
}

TEST(Value, DocumentInOneBlockBehavesLikeAnyOther) {
    const std::string longKey(20, 'k');
    // {"a":1,"b":<40 v>,"c":[1,2],"kkk…":"x"}, or up to `count` of those entries.
    auto make = [&](size_t count) {
        Value::DocumentBuilder builder(64);
        // The builder fills values in place: the root becomes a dictionary with room for the given
        // count, entry() returns the slot for a key, and that slot is filled before the next entry
        // is asked for.
        Dictionary& entries = builder.dictionary(builder.root(), count);
        const std::string_view keys[] = {"a", "b", "c", longKey};
        for (size_t i = 0; i < count; ++i) {
            Value& slot = builder.entry(entries, keys[i]);
            if (i == 0) {
                builder.scalar(slot, 1);
            } else if (i == 1) {
                builder.string(slot, std::string(40, 'v'));
            } else if (i == 2) {
                Value* items = builder.array(slot, 2);
                builder.scalar(items[0], 1);
                builder.scalar(items[1], 2);
            } else {
                builder.string(slot, "x");
            }
        }
        return builder.finish();
    };
    const Value expected = Dictionary{{"a", 1}, {"b", std::string(40, 'v')}, {"c", Array{1, 2}}, {longKey, "x"}};

    Value grown = make(4);
    EXPECT_EQ(grown, expected);
    const Value copy = grown;
    // The new entries go beyond the four that were planned for, "0" at the front and "d" before
    // the long key. The copy taken just before must not see them.
    grown.set("d", 4);
    grown.set("0", 0);
    EXPECT_EQ(copy, expected);
    EXPECT_EQ(grown.size(), 6u);
    EXPECT_EQ(grown["b"], expected["b"]);

    Value source = make(4);
    // The dictionary moved out has to keep its contents by itself, and the source is left empty.
    Dictionary taken = std::move(source.mutableDictionary());
    EXPECT_EQ(Value(taken), expected);
    EXPECT_EQ(source.size(), 0u);

    Value erased = make(4);
    EXPECT_TRUE(erased.erase("b"));
    EXPECT_EQ(erased, Value(Dictionary{{"a", 1}, {"c", Array{1, 2}}, {longKey, "x"}}));

    // The rest of the document is dropped at the end of this statement, so the array has to live
    // on without it and still be able to grow.
    Value items = make(4)["c"];
    items.append(3);
    EXPECT_EQ(items, Value(Array{1, 2, 3}));

    // A document without entries is still a dictionary and not null, and it takes new entries.
    Value empty = make(0);
    EXPECT_TRUE(empty.isDictionary());
    empty.set("x", 1);
    EXPECT_EQ(empty["x"].asInt64(), 1);

    // A document given up half-way gives back what was made, its long key and array included (the sanitizer
    // build checks nothing is lost).
    {
        Value::DocumentBuilder builder(64);
        Dictionary& entries = builder.dictionary(builder.root(), 2);
        // One of the three elements gets a value, the other two stay as array() left them, and the
        // builder's cleanup has to cope with both.
        Value* items = builder.array(builder.entry(entries, "a"), 3);
        builder.string(items[0], std::string(30, 's'));
        // This entry has a key but is given no value, and finish() is not called, so the builder's
        // destructor has to release everything.
        builder.entry(entries, longKey);
    }
}
