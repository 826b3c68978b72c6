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
    ASSERT_TRUE(fromPlain);
    EXPECT_EQ(fromPlain, fromZipped) << "gzipped and plain alike";
    EXPECT_EQ((*fromPlain)["timeval"].asInt64(), 1500);

    // An error reply reads whole: the request hands it on as the error's userInfo.
    const auto failed = KCShakePostRequest::decode(bytesOf(R"({"error_code":20000,"rt":0,"error_msg":"x"})"));
    ASSERT_TRUE(failed);
    EXPECT_EQ((*failed)["error_code"].asInt64(), 20000);
    EXPECT_EQ((*failed)["error_msg"].asString(), "x");

    const auto empty = KCShakePostRequest::decode({});
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().domain(), kKCErrorDomain);
    EXPECT_EQ(empty.error().code(), 1);
    EXPECT_EQ(empty.error().message(), KCError::kBrokenReplyMessage);

    // Neither UTF-8 nor JSON: a reply without "rt", which ends the attempt as a negative answer.
    const uint8_t broken[] = {'{', '"', 'r', 't', '"', ':', '0', ',', 0xff, 0xfe};
    const auto notText = KCShakePostRequest::decode(broken);
    ASSERT_TRUE(notText);
    EXPECT_FALSE(notText->contains("rt"));

    // A body that parses only once read as Mac Roman gives its texts back as the server's bytes.
    const std::string roman = KLMacRoman::encode(R"({"rt":1,"retry":true,"interval":800,"user_name":"é"})");
    const auto fallback = KCShakePostRequest::decode(bytesOf(roman));
    ASSERT_TRUE(fallback);
    EXPECT_EQ((*fallback)["interval"].asInt64(), 800);

    const auto garbage = KCShakePostRequest::decode(bytesOf("not json"));
    ASSERT_TRUE(garbage);
    EXPECT_TRUE(garbage->isDictionary());
    EXPECT_FALSE(garbage->contains("rt"));
}

} // namespace
