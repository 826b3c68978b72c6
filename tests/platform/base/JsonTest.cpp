#include "platform/base/Json.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

using base::Array;
using base::Bytes;
using base::Dictionary;
using base::Json;
using base::Value;

namespace {

Value parsed(std::string_view text) {
    auto result = Json::read(text);
    EXPECT_TRUE(result) << text << ": " << result.error();
    return std::move(result).value_or(base::Value());
}

std::string nested(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

} // namespace

TEST(Json, ReadsEveryKind) {
    Value v = parsed(R"({"n":null,"t":true,"f":false,"i":-12,"d":0.25,"e":1E3,"s":"文字","a":[1,"x",[]],"o":{}})");
    EXPECT_TRUE(v["n"].isNull());
    EXPECT_TRUE(v.contains("n"));
    EXPECT_EQ(v["t"].asBool(), true);
    EXPECT_EQ(v["f"].asBool(), false);
    EXPECT_TRUE(v["i"].isInt64());
    EXPECT_EQ(v["i"].asInt64(), -12);
    EXPECT_TRUE(v["d"].isDouble());
    EXPECT_EQ(v["d"].asDouble(), 0.25);
    EXPECT_TRUE(v["e"].isDouble());
    EXPECT_EQ(v["s"].asString(), "文字");
    EXPECT_EQ(v["a"], Value(Array{1, "x", Array{}}));
    EXPECT_TRUE(v["o"].isDictionary());
    EXPECT_EQ(v["o"].size(), 0u);
}

TEST(Json, RoundTripsToCompactCanonicalText) {
    // input, written form
    const std::pair<std::string, std::string> cases[] = {
        {R"( { "b" : 1 , "a" : [ true , null ] } )", R"({"a":[true,null],"b":1})"},
        {R"("a/b")", R"("a\/b")"},
        {R"("\u0041\n\t\"\\\b\f\r\u0001\u001f")", R"("A\n\t\"\\\b\f\r\u0001\u001f")"},
        {R"("\u4e2d\u6587")", "\"中文\""},
        {R"("\ud83d\ude00 😀")", "\"😀 😀\""},
        {"9223372036854775807", "9223372036854775807"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"1.0", "1"},
        {"-0.5", "-0.5"},
        {"1e300", "1e+300"},
        {"0.1", "0.1"},
        {"123456.789", "123456.789"},
        {"1e20", "100000000000000000000"},
        {"[]", "[]"},
        {"{}", "{}"},
        {R"({"k":{"k":{"k":"v"}}})", R"({"k":{"k":{"k":"v"}}})"},
    };
    for (const auto& [input, written] : cases) {
        Value value = parsed(input);
        EXPECT_EQ(Json::write(value), written) << input;
        EXPECT_EQ(parsed(Json::write(value)), value) << input;
    }
}

TEST(Json, NonBmpCharactersSurviveBothWays) {
    const std::string emoji = "\xF0\x9F\x98\x80"; // U+1F600
    EXPECT_EQ(parsed(R"("\ud83d\ude00")").asString(), emoji);
    EXPECT_EQ(parsed("\"" + emoji + "\"").asString(), emoji);
    Value text = "笑" + emoji + "𠀀";
    EXPECT_EQ(parsed(Json::write(text)), text);
}

TEST(Json, BigIntegersStayExactOrBecomeDoubles) {
    Value ids = parsed("[9223372036854775807,-9223372036854775808,9007199254740993,"
                       "18446744073709551615,123456789012345678901234567890,-99999999999999999999,"
                       "\"123456789012345678901234567890\",1.5e1]");
    EXPECT_EQ(ids[0].asInt64(), INT64_MAX);
    EXPECT_EQ(ids[1].asInt64(), INT64_MIN);
    EXPECT_EQ(ids[2].asInt64(), 9007199254740993); // not representable as a double
    EXPECT_TRUE(ids[3].isDouble());
    EXPECT_EQ(ids[3].asDouble(), 18446744073709551615.0);
    EXPECT_TRUE(ids[4].isDouble());
    EXPECT_DOUBLE_EQ(*ids[4].asDouble(), 1.2345678901234568e29);
    EXPECT_DOUBLE_EQ(*ids[5].asDouble(), -1e20);
    EXPECT_EQ(ids[6].asString(), "123456789012345678901234567890");
    EXPECT_EQ(ids[7].asDouble(), 15.0);
}

TEST(Json, InvalidInputsGiveAnError) {
    const std::string cases[] = {
        "",
        "   ",
        "{",
        "[1,2",
        R"({"a":})",
        R"({"a" 1})",
        "{'a':1}",
        "[1,]",
        "nul",
        "True",
        "01",
        "1 2",
        "{} x",
        "NaN",
        "1e400",
        "\"unterminated",
        "\"raw\nnewline\"",
        R"("\ud83d")",
        R"("\x41")",
        "\"\xFF\xFE\"",
        "\"\xC0\xAF\"",
        "\"\xED\xA0\x80\"",
        std::string("\"a\0b\"", 5),
        nested(600),
    };
    for (const std::string& text : cases) {
        auto result = Json::read(text);
        EXPECT_FALSE(result.has_value()) << "accepted: " << text.substr(0, 40);
        EXPECT_FALSE(result.error().message().empty());
    }
    // An empty view without storage, as an empty reply body gives.
    EXPECT_FALSE(Json::read(std::string_view()).has_value());
    EXPECT_FALSE(Json::read(std::span<const uint8_t>()).has_value());
}

TEST(Json, NestingUpToTheLimitIsRead) {
    EXPECT_TRUE(Json::read(nested(Json::kMaxDepth)).has_value());
    EXPECT_FALSE(Json::read(nested(Json::kMaxDepth + 1)).has_value());
}

TEST(Json, ByteOrderMarkAndDuplicateKeys) {
    EXPECT_EQ(parsed("\xEF\xBB\xBF{\"a\":1}")["a"].asInt64(), 1);
    EXPECT_EQ(parsed(R"({"a":1,"b":2,"a":3})"), Value(Dictionary{{"a", 3}, {"b", 2}}));
}

TEST(Json, WriterKeepsOutputValid) {
    // Invalid UTF-8 in a value becomes U+FFFD; keys are escaped as strings.
    EXPECT_EQ(Json::write(Value("a\xFF"
                                "b\xE4\xB8")),
              "\"a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\xEF\xBF\xBD\"");
    EXPECT_EQ(Json::write(Dictionary{{"k\"/", 1}}), R"({"k\"\/":1})");
    EXPECT_EQ(Json::write(Value(std::nan(""))), "null");
    EXPECT_EQ(Json::write(Value(-INFINITY)), "null");
    EXPECT_EQ(Json::write(Array{0.5, -0.0, 1e-7, 3.0}), "[0.5,-0,1e-07,3]");
    EXPECT_TRUE(Json::read(Json::write(Value("\x7F\xF4\x90\x80\x80"))).has_value());
}

TEST(Json, BytesAreWrittenAsBase64) {
    const std::pair<Bytes, std::string> cases[] = {
        {{}, R"("")"},
        {{'f'}, R"("Zg==")"},
        {{'f', 'o'}, R"("Zm8=")"},
        {{'f', 'o', 'o'}, R"("Zm9v")"},
        {{0xFB, 0xFF, 0x00, 0x10}, R"("+/8AEA==")"},
    };
    for (const auto& [bytes, written] : cases)
        EXPECT_EQ(Json::write(bytes), written);
}

TEST(Json, ClientInfoStyleObject) {
    Dictionary info{{"model", "iPhone5,2"}, {"uniqid", "7C0F-AB"}, {"mac", "7C0F-AB"},   {"os", "iPhone OS6.1"},
                    {"screen", "1136X640"}, {"from", "9100101"},   {"version", "5.9.1"}, {"other", "46001,"}};
    EXPECT_EQ(Json::write(info), R"({"from":"9100101","mac":"7C0F-AB","model":"iPhone5,2","os":"iPhone OS6.1",)"
                                 R"("other":"46001,","screen":"1136X640","uniqid":"7C0F-AB","version":"5.9.1"})");
}

TEST(Json, ObjectsOfOneSizeWithDifferentKeysEachSortTheirOwn) {
    // Keys from a small alphabet, so that objects share sizes, prefixes, repeated keys and whole key lists, and
    // objects nest in objects of their own size; each object must come out as a dictionary built from the same
    // pairs would.
    const std::string_view names[] = {"a",
                                      "ab",
                                      "abc",
                                      "b",
                                      "ba",
                                      "id",
                                      "idx",
                                      "\xE4\xB8\xAD",
                                      "z",
                                      "a_key_of_sixteen",
                                      "fifteen_bytes_k",
                                      "fifteen_bytes_l"};
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245 + 12345;
        return (seed >> 16) % bound;
    };
    // A few key lists that come back often, at times with one key changed.
    const std::vector<std::vector<uint32_t>> shapes = {{5, 0, 3}, {3, 0}, {0, 3}, {9, 10, 11}, {11, 10}, {2, 1, 0, 8}};
    int number = 0;
    std::function<Value(std::string&, int)> object = [&](std::string& text, int depth) {
        std::vector<uint32_t> keys = shapes[next(shapes.size())];
        if (next(3) == 0)
            keys = std::vector<uint32_t>(1 + next(4), 0);
        if (next(3) == 0)
            keys[next(keys.size())] = next(std::size(names));
        for (uint32_t& key : keys) {
            if (key == 0 && next(2) == 0)
                key = next(std::size(names));
        }
        std::vector<Dictionary::Entry> entries;
        text += "{";
        for (size_t k = 0; k < keys.size(); ++k) {
            const std::string key(names[keys[k]]);
            text += (k ? ",\"" : "\"") + key + "\":";
            if (depth < 3 && next(3) == 0) {
                entries.emplace_back(key, object(text, depth + 1));
            } else if (depth < 3 && next(4) == 0) {
                text += "[";
                Value item = object(text, depth + 1);
                text += ",null]";
                entries.emplace_back(key, Array{std::move(item), Value()});
            } else if (next(6) == 0) {
                text += "null";
                entries.emplace_back(key, Value());
            } else {
                text += std::to_string(++number);
                entries.emplace_back(key, number);
            }
        }
        text += "}";
        return Value(Dictionary::fromEntries(std::move(entries)));
    };
    std::string text = "[";
    Array expected;
    std::vector<std::string> alone;
    for (int i = 0; i < 400; ++i) {
        text += i ? "," : "";
        const size_t start = text.size();
        expected.push_back(object(text, 0));
        alone.push_back(text.substr(start));
    }
    text += "]";
    const Value value = parsed(text);
    ASSERT_EQ(value.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(value[i], expected[i]) << "object " << i << " of " << text;
    // Each object a document of its own: what the reader learnt from the documents before must not change it.
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(parsed(alone[i]), expected[i]) << alone[i];

    // A repeated key after an object of the same size whose order it would otherwise follow.
    EXPECT_EQ(Json::write(parsed(R"([{"b":1,"a":2},{"b":3,"b":4},{"b":5,"a":6,"b":7}])")),
              R"([{"a":2,"b":1},{"b":4},{"a":6,"b":7}])");
}

TEST(Json, ObjectsThatBeginLikeAKnownKeyListAreReadOnce) {
    // Each level begins with the keys of an object read before and ends with another key, the value that
    // differs coming after the nested object: a reader that read a level again on finding the difference
    // would double its work at every level.
    auto chain = [](std::string_view primer, std::string_view last, int depth) {
        std::string text = "[" + std::string(primer) + ",";
        for (int i = 0; i < depth; ++i)
            text += R"({"a":)";
        text += "0";
        for (int i = 0; i < depth; ++i)
            text += "," + std::string(last) + "}";
        return text + "]";
    };
    const struct {
        std::string_view primer; // objects that set up known key lists
        std::string_view last;   // each level's last field
        std::string_view level;  // each level as written back
    } cases[] = {
        {R"({"a":0,"b":0})", R"("c":1)", R"({"a":%,"c":1})"},
        // Two known lists of the same size; the second begins like the first.
        {R"({"a":0,"b":0},{"a":0,"c":0})", R"("c":1)", R"({"a":%,"c":1})"},
        {R"({"a":0,"c":0},{"a":0,"b":0})", R"("d":1)", R"({"a":%,"d":1})"},
        // The key read first comes again: the later value wins over the nested object read with it.
        {R"({"a":0,"b":0})", R"("a":2)", R"({"a":2})"},
        // Keys that sort before the first one, at several sizes.
        {R"({"a":0,"z":0,"y":0})", R"("z":1,"x":3)", R"({"a":%,"x":3,"z":1})"},
    };
    constexpr int kDepth = 300;
    for (const auto& c : cases) {
        const std::string text = chain(c.primer, c.last, kDepth);
        std::string expected = "%";
        for (int i = 0; i < kDepth && expected.find('%') != std::string::npos; ++i)
            expected.replace(expected.find('%'), 1, c.level);
        if (expected.find('%') != std::string::npos)
            expected.replace(expected.find('%'), 1, "0");
        const Value value = parsed(text);
        ASSERT_TRUE(value.isArray()) << c.primer << " " << c.last;
        EXPECT_EQ(Json::write(value.asArray().back()), expected) << c.primer << " " << c.last;
    }
}

TEST(Json, ReadObjectsCanBeChangedAndCopiedApart) {
    Value reply = parsed(R"({"user":{"name":"某某某某某某","id":1},"list":[{"b":1,"a":2}]})");
    const Value kept = reply;
    Value user = reply["user"];
    user.set("avatar", "http://img.example.com/head/1.jpg");
    user.erase("id");
    reply.set("user", user);
    EXPECT_EQ(
        Json::write(reply),
        R"({"list":[{"a":2,"b":1}],"user":{"avatar":"http:\/\/img.example.com\/head\/1.jpg","name":"某某某某某某"}})");
    EXPECT_EQ(Json::write(kept), R"({"list":[{"a":2,"b":1}],"user":{"id":1,"name":"某某某某某某"}})");
}

TEST(Json, ValuesTakenFromAReadDocumentOutliveItAndChangeApart) {
    Dictionary keys;
    Value text;
    Value items;
    Value holder;
    Array list;
    {
        const Value reply = parsed(R"({"a_key_longer_than_fifteen":{"text":"a text longer than fourteen bytes"},)"
                                   R"("items":[1,"短",{"k":"another string of some length"}],"n":1})");
        text = reply["a_key_longer_than_fifteen"]["text"];
        items = reply["items"];
        holder = reply["a_key_longer_than_fifteen"];
        keys = reply.asDictionary();
        list = reply["items"].asArray().toArray();
    }
    // A copied list owns its items: it grows after the document is gone.
    list.push_back(Value(5));
    list.erase(list.begin());
    EXPECT_EQ(Json::write(Value(list)), R"(["短",{"k":"another string of some length"},5])");
    EXPECT_EQ(text.asString(), "a text longer than fourteen bytes");
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(std::string_view(keys.begin()->first), "a_key_longer_than_fifteen");
    EXPECT_EQ(Json::write(holder), R"({"text":"a text longer than fourteen bytes"})");

    Value changed = items;
    changed.append(4);
    changed.mutableArray()[2].set("k", "x");
    EXPECT_EQ(Json::write(items), R"([1,"短",{"k":"another string of some length"}])");
    EXPECT_EQ(Json::write(changed), R"([1,"短",{"k":"x"},4])");

    // Copies taken and dropped on several threads while the last other holder goes: the document's memory is
    // given back once, by whichever thread drops the last value.
    Value element = items[2];
    items = Value();
    holder = Value();
    std::vector<std::thread> threads;
    std::atomic<int> seen{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([copy = element, &seen] {
            for (int i = 0; i < 1000; ++i) {
                const Value again = copy;
                if (again["k"].asString() == "another string of some length")
                    ++seen;
            }
        });
    }
    element = Value();
    text = Value();
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(seen.load(), 4000);
}

TEST(Json, RepliesOfManyPiecesAreReadAgainAfterAnotherThreadDropsThem) {
    // Large enough for several pieces of memory, with a list too long to share a piece; the pieces one reply
    // gives back serve the next, on whichever thread.
    std::string text = R"({"ids":[)";
    for (int i = 0; i < 5000; ++i)
        text += (i ? "," : "") + std::to_string(i * 7);
    text += R"(],"items":[)";
    for (int i = 0; i < 3000; ++i)
        text += std::string(i ? "," : "") + R"({"id":)" + std::to_string(i) + R"(,"text":"item number )" + std::to_string(i) +
                R"( with some more words","tags":["a",")" + std::string(20 + i % 7, 't') + R"("]})";
    text += "]}";
    // A short text whose values outgrow its first, small piece goes first.
    std::string pairs = "[[0,0]";
    for (int i = 1; i < 300; ++i)
        pairs += ",[" + std::to_string(i) + ",0]";
    pairs += "]";
    EXPECT_EQ(parsed(pairs)[299][0].asInt64(), 299);
    const std::string expected = Json::write(parsed(text));
    Value first = parsed(text);
    ASSERT_EQ(first["ids"].size(), 5000u);
    EXPECT_EQ(first["ids"][4999].asInt64(), 4999 * 7);
    EXPECT_EQ(first["items"][2999]["tags"][1].asString(), std::string(20 + 2999 % 7, 't'));
    std::thread([dropped = std::move(first)]() mutable { dropped = Value(); }).join();
    Value second;
    std::thread([&] { second = parsed(text); }).join();
    const Value third = parsed(text);
    EXPECT_EQ(Json::write(second), expected);
    EXPECT_EQ(third, second);
}
