// Internal navigation URLs: building, reading the query and parsing a URL into what the factory makes.

#include "KNClasses/Floors/Main/KNNavURLUtil.h"
#include "KNClasses/Floors/Main/KNNavigation.h"

#include <gtest/gtest.h>

namespace {

// Each case pairs the parameters for the path "userhome" with the whole URL expected. A null value
// is left out like an array, so a, b and c give "?a=x&b=2.5" with no trace of c.
TEST(KNNavURLUtilTest, BuildsURLsFromTextAndNumbers) {
    struct Case {
        base::Value params;
        std::optional<std::string> url;
    };
    const Case cases[] = {
        {base::Value(base::Dictionary{{"uid", base::Value(5)}}), "kelvor://internal.nav/userhome?uid=5"},
        {base::Value(), "kelvor://internal.nav/userhome"},
        {base::Value(base::Dictionary{}), "kelvor://internal.nav/userhome"},
        // Only values that are neither text nor number: the "?" goes again.
        {base::Value(base::Dictionary{{"list", base::Value(base::Array{})}}), "kelvor://internal.nav/userhome"},
        {base::Value(base::Dictionary{{"a", base::Value("x")}, {"b", base::Value(2.5)}, {"c", base::Value()}}),
         "kelvor://internal.nav/userhome?a=x&b=2.5"},
        // Not URL-safe: no URL.
        {base::Value(base::Dictionary{{"name", base::Value("a b")}}), std::nullopt},
        {base::Value(base::Dictionary{{"name", base::Value("你")}}), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KNNavURLUtil::buildURLWithPath("userhome", c.params), c.url);
    }
    // Without parameters the path "newsfeed" gives exactly the two default URLs, so the builder
    // and the defaults must change together.
    EXPECT_EQ(KNNavURLUtil::buildPushURLWithPath("newsfeed", base::Value()), KNNavURLUtil::defaultPushURL());
    EXPECT_EQ(KNNavURLUtil::buildURLWithPath("newsfeed", base::Value()), KNNavURLUtil::defaultURL());
}

TEST(KNNavURLUtilTest, ReadsQueryPieces) {
    EXPECT_EQ(KNNavURLUtil::queryDictionaryFromQueryString(std::nullopt), std::nullopt);
    EXPECT_EQ(KNNavURLUtil::queryDictionaryFromQueryString(""), std::nullopt);
    // One string covers the odd pieces. "a=1=2" keeps only "1", "b" without "=" gives empty text,
    // the gap in "&&" adds nothing, the later a2 wins, and the broken escapes "%ZZ" and "%2" stay
    // as written.
    const auto query = KNNavURLUtil::queryDictionaryFromQueryString("a=1=2&b&&c=%E4%BD%A0&d=%ZZ&a2=x&a2=y&e=%2");
    ASSERT_TRUE(query);
    const base::Dictionary expected{
        {"a", base::Value("1")},   {"b", base::Value("")},   {"c", base::Value("你")},
        {"d", base::Value("%ZZ")}, {"a2", base::Value("y")}, {"e", base::Value("%2")},
    };
    EXPECT_EQ(*query, expected);
}

TEST(KNNavURLUtilTest, ParsesTheFirstPathComponentAndTheQuery) {
    const KNControllerInitInfo info = KNNavigation::parseInitInfoWithURL("kelvor://push.nav/userhome/extra?uid=5");
    // The component after "userhome" is dropped, here "extra".
    EXPECT_EQ(info.classURL(), "userhome");
    EXPECT_EQ(info.action(), KNControllerInitInfo::kInitWithParams);
    ASSERT_EQ(info.params().size(), 1u);
    // Query values stay text: uid=5 arrives as "5", not as a number.
    EXPECT_EQ(info.params()[0]["uid"].asString(), std::optional<std::string_view>("5"));
    EXPECT_EQ(info.controllerMode(), 0);

    const KNControllerInitInfo feed = KNNavigation::parseInitInfoWithURL(KNNavURLUtil::defaultURL());
    EXPECT_EQ(feed.classURL(), "newsfeed");
    // Without a query the list itself is empty; it does not hold one empty dictionary.
    EXPECT_TRUE(feed.params().empty());
    EXPECT_EQ(feed.controllerMode(), 1);

    // A URL without a path and text that is no URL both show up as an empty classURL.
    EXPECT_TRUE(KNNavigation::parseInitInfoWithURL("kelvor://internal.nav").classURL().empty());
    EXPECT_TRUE(KNNavigation::parseInitInfoWithURL("not a url").classURL().empty());
}

} // namespace
