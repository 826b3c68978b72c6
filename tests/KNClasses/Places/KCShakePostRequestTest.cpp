// The shake service's wire: the four paths (longitude first, the time in "%g" milliseconds, 64-bit ids) and how a
// body is read, whatever form it comes in.

#include "KNClasses/Places/KCShakePostRequest.h"

#include "KLBaseLibs/Categories/NSDataExtension.h"
#include "KLBaseLibs/KLMacRoman.h"

#include <gtest/gtest.h>

namespace {

std::span<const uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(KCShakePostRequestTest, PathsCarryLongitudeFirstTheTimeInShortFormAndWholeIds) {
    EXPECT_EQ(KCShakePostRequest::shakePath("t1", 4294967397, 1385000000000.0, 116.397128, 39.916527),
              "shake/t1/4294967397/1.385e+12/poi/116.397128/39.916527");
    EXPECT_EQ(KCShakePostRequest::matchPath(200000001), "matchs/200000001");
    EXPECT_EQ(KCShakePostRequest::addFriendPath(200000001, 4294967397), "friends/add/200000001/4294967397");
    EXPECT_EQ(KCShakePostRequest::addResultPath(200000001, 4294967397), "friends/result/200000001/4294967397");
}

TEST(KCShakePostRequestTest, BodiesReadAsRepliesErrorsOrNegativeAnswers) {
    const std::string plain = R"({"rt":0,"timeval":1500,"user_name":"赵敏"})";
    const auto zipped = NSDataExtension::gzipDeflate(bytesOf(plain));
    ASSERT_TRUE(zipped);
    const auto fromPlain = KCShakePostRequest::decode(bytesOf(plain));
    const auto fromZipped = KCShakePostRequest::decode(*zipped);
    EXPECT_FALSE(fromPlain.error);
    EXPECT_EQ(fromPlain.reply, fromZipped.reply) << "gzipped and plain alike";
    EXPECT_EQ(fromPlain.reply["timeval"].asInt64(), 1500);

    const auto failed = KCShakePostRequest::decode(bytesOf(R"({"error_code":20000,"rt":0,"error_msg":"x"})"));
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code(), 20000);

    const auto empty = KCShakePostRequest::decode({});
    ASSERT_TRUE(empty.error);
    EXPECT_EQ(empty.error->code(), 1);

    // Neither UTF-8 nor JSON: a reply without "rt", which ends the attempt as a negative answer.
    const uint8_t broken[] = {'{', '"', 'r', 't', '"', ':', '0', ',', 0xff, 0xfe};
    const auto notText = KCShakePostRequest::decode(broken);
    EXPECT_FALSE(notText.error);
    EXPECT_FALSE(notText.reply.contains("rt"));

    // A body that parses only once read as Mac Roman gives its texts back as the server's bytes.
    const std::string roman = KLMacRoman::encode(R"({"rt":1,"retry":true,"interval":800,"user_name":"é"})");
    const auto fallback = KCShakePostRequest::decode(bytesOf(roman));
    EXPECT_FALSE(fallback.error);
    EXPECT_EQ(fallback.reply["interval"].asInt64(), 800);

    const auto garbage = KCShakePostRequest::decode(bytesOf("not json"));
    EXPECT_FALSE(garbage.error);
    EXPECT_TRUE(garbage.reply.isDictionary());
    EXPECT_FALSE(garbage.reply.contains("rt"));
}

} // namespace
