// Reading API replies: inflation, arrays, broken bodies and the Mac Roman repair.

#include "KCCommon/KCReplyParser.h"
#include "KCCommon/KCRequestSupport.h"

#include "KLBaseLibs/Categories/NSDataExtension.h"
#include "KLBaseLibs/KLMacRoman.h"
#include "KLBaseLibs/KLUtility.h"

#include "platform/base/Json.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Failure = KCReplyParser::Failure;
using Arrays = KCReplyParser::Arrays;

using testsupport::bytesOf;

// Turns raw reply bytes into a value or a distinct failure, and checks the repair of texts that
// were read as Mac Roman. The helpers share one path: parse converts the text to bytes and runs
// the parser, valueOf reduces a failure to null, and failureOf reduces a success to nullopt. The
// array mode is passed through, because single calls and batches read the same body differently.
// The last two tests leave the parser aside and work on the conversion functions directly.
KCReplyParser::Result parse(std::string_view text, Arrays arrays = Arrays::FirstElement) {
    const base::Bytes bytes = bytesOf(text);
    return KCReplyParser::parse(bytes, arrays);
}

// What the reply read as; null when it did not parse.
base::Value valueOf(std::string_view text, Arrays arrays = Arrays::FirstElement) {
    return parse(text, arrays).value_or(base::Value());
}

// Success gives nullopt, which equals no Failure, so a reply that parses by surprise fails the
// comparison instead of reading a missing error.
std::optional<Failure> failureOf(const KCReplyParser::Result& result) {
    return result ? std::nullopt : result.error().codeIn<Failure>();
}

TEST(KCReplyParserTest, GzipAndPlainRepliesGiveTheSameDictionary) {
    const std::string text = R"({"user_name":"王小明","uid":200000001})";
    const base::Bytes plain = bytesOf(text);
    const auto gzip = NSDataExtension::gzipDeflate(plain);
    ASSERT_TRUE(gzip);
    // Both calls look alike: the parser gets no hint about compression and has to tell from the
    // bytes.
    const auto fromPlain = KCReplyParser::parse(plain, Arrays::FirstElement);
    const auto fromGzip = KCReplyParser::parse(*gzip, Arrays::FirstElement);
    ASSERT_TRUE(fromPlain);
    ASSERT_TRUE(fromGzip);
    EXPECT_EQ(*fromPlain, *fromGzip);
    EXPECT_EQ((*fromGzip)["user_name"].asString(), "王小明");
}

TEST(KCReplyParserTest, AReplyInflatingPastTheCapEndsAsTheBrokenReplyError) {
    // Some 64 KB on the wire: a JSON object padded with blanks to one byte past the cap.
    std::string text = R"({"user_name":"王小明"})";
    // Blanks after a JSON value are allowed, so the inflated text would be a valid reply. Its
    // size, one byte over, is the only reason to refuse it.
    text.resize(NSDataExtension::kMaxInflatedSize + 1, ' ');
    const auto bomb = NSDataExtension::gzipDeflate(bytesOf(text));
    ASSERT_TRUE(bomb);
    // Makes sure that the compressed body is small, so the refusal must come from the inflated
    // size.
    ASSERT_LT(bomb->size(), 100'000u);
    EXPECT_EQ(failureOf(KCReplyParser::parse(*bomb, Arrays::FirstElement)), Failure::TooLarge);
    EXPECT_EQ(failureOf(KCReplyParser::parse(*bomb, Arrays::Whole)), Failure::TooLarge);

    // One level up, the particular failure is folded into the general service error that callers
    // see.
    const KCRequestSupport::Reply reply = KCRequestSupport::readReply(bomb, Arrays::FirstElement, true);
    EXPECT_EQ(reply.kind, KCRequestSupport::Reply::Kind::Error);
    EXPECT_EQ(reply.error.domain(), "Kelvor");
    EXPECT_EQ(reply.error.code(), 1);
    EXPECT_EQ(reply.error.titleForError(), "系统服务出错，请稍候重试(-1)");
}

TEST(KCReplyParserTest, ArraysGiveTheirFirstElementToSingleCallsAndStayWholeForBatches) {
    EXPECT_EQ(valueOf(R"([{"a":1},{"b":2}])"), base::Json::read(R"({"a":1})").value_or(base::Value()));
    // An empty array has no first element and becomes an empty dictionary, not null, so it still
    // counts as a reply that parsed.
    EXPECT_EQ(valueOf("[]"), base::Value(base::Dictionary{}));
    EXPECT_EQ(valueOf(R"([{"a":1},{"b":2}])", Arrays::Whole).size(), 2u);
    // An object passes through whole mode unchanged, which lets a batch call read an error sent in
    // place of the array.
    EXPECT_EQ(valueOf(R"({"error_code":1})", Arrays::Whole)["error_code"].asInt64(), 1);
}

TEST(KCReplyParserTest, BrokenRepliesAreToldApart) {
    struct Case {
        std::string body;
        Failure failure;
    };
    // A bare JSON string is refused as well, as neither an object nor an array. In the second body
    // CD starts a two-byte UTF-8 sequence, but F5 cannot continue one.
    const std::vector<Case> cases = {
        {"", Failure::Empty},
        {"{\"user_name\":\"\xCD\xF5\xD0\xA1\"}", Failure::NotUtf8},
        {"<html><body>502 Bad Gateway</body></html>", Failure::NotJson},
        {"\"just a text\"", Failure::NotJson},
        {"[1,2", Failure::NotJson},
        {"{\"a\":1", Failure::NotJson},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(failureOf(parse(c.body)), c.failure);
        EXPECT_EQ(failureOf(parse(c.body, Arrays::Whole)), c.failure);
    }
}

TEST(KCReplyParserTest, MacRomanTextsComeBackAsTheUtf8TheServerSent) {
    const std::string original = "王小明 café ✓";
    // Decoding makes one character of each byte: the "é" is C3 A9 in UTF-8 and turns into "√©".
    // Encoding reverses this exactly, and that is what the repair relies on.
    const std::string misread = KLMacRoman::decode(original);
    EXPECT_NE(misread, original);
    EXPECT_EQ(KLMacRoman::encode(misread), original);

    const base::Dictionary reply{
        {"name", base::Value(misread)},
        {"count", base::Value(3)},
        {"tags",
         base::Value(base::Array{base::Value(KLMacRoman::decode("一")), base::Value(KLMacRoman::decode("二"))})},
        {"owner", base::Value(base::Dictionary{{"name", base::Value(KLMacRoman::decode("李娜"))}})},
        {"plain", base::Value("Ünïcode")}, // its Mac Roman bytes are no UTF-8: kept as decoded
    };
    // The repair goes down into arrays and nested dictionaries and leaves the number as it was.
    const base::Dictionary repaired = KLUtility::convertAsacIItoUTF8(reply);
    EXPECT_EQ(repaired.find("name").asString(), original);
    EXPECT_EQ(repaired.find("count").asInt64(), 3);
    EXPECT_EQ(repaired.find("tags"), base::Value(base::Array{base::Value("一"), base::Value("二")}));
    EXPECT_EQ(repaired.find("owner")["name"].asString(), "李娜");
    // "Ü" is byte 86 in Mac Roman, which cannot begin a UTF-8 character.
    EXPECT_EQ(repaired.find("plain").asString(), "Ünïcode");
    EXPECT_TRUE(KLUtility::convertAsacIItoUTF8(base::Dictionary{}).empty());
}

TEST(KCReplyParserTest, EveryByteHasAMacRomanCharacterAndEncodingSubstitutesTheRest) {
    base::Bytes all(256);
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<uint8_t>(i);
    const std::string decoded = KLMacRoman::decode(all);
    // Getting all 256 bytes back shows that no two share a character, since a shared one could
    // encode to only one of them.
    EXPECT_EQ(KLMacRoman::encode(decoded), std::string(all.begin(), all.end()));
    EXPECT_EQ(KLMacRoman::decode(std::string_view("\x80\xA5\xDB")), "Ä•€");
    // One "?" stands for a whole character and not for each of its bytes: "中" has three in UTF-8
    // and the emoji four.
    EXPECT_EQ(KLMacRoman::encode("a中😀b"), "a??b");
}

} // namespace
