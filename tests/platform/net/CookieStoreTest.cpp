// Which requests carry which cookies, replacement by name, domain and path, and deleting them all.
#include "platform/net/CookieStore.h"

#include "platform/base/Clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using net::Cookie;
using net::CookieStore;

// One store serves the whole table, because a lookup changes nothing. Headers are compared as
// exact text, so the rows also fix the order (as the cookies were set) and the "; " between pairs.
TEST(CookieStoreTest, ADottedDomainReachesEveryHostUnderItAndAPathItsSubpaths) {
    CookieStore store;
    // The capital letter is deliberate. Domains compare without regard to case, so this cookie
    // must still go to lower-case hosts, just as the lower-case one below must go to an upper-case
    // host.
    store.setCookie({"sid", "T1", ".Kelvor.com", "/"});
    store.setCookie({"t", "W1", ".kelvor.com", "/"});
    // No leading dot makes this cookie host-only. Its path matches whole segments: /blog and
    // /blog/12 carry it, while /blogger, which merely starts with the same letters, does not.
    store.setCookie({"only", "1", "m.kelvor.com", "/blog"});

    struct Case {
        const char* url;
        const char* header;
    };
    // A domain match has to begin at a dot, which is why notkelvor.com gets nothing, and has to
    // reach the end of the host, which rules out kelvor.com.evil.org. The port takes no part, and
    // text that does not parse as a URL yields an empty header.
    const Case cases[] = {
        {"http://www.kelvor.com/home?x=1", "sid=T1; t=W1"},
        {"http://kelvor.com/", "sid=T1; t=W1"},
        {"https://a.b.KELVOR.com:8443/", "sid=T1; t=W1"},
        {"http://m.kelvor.com/blog/12", "sid=T1; t=W1; only=1"},
        {"http://m.kelvor.com/blog", "sid=T1; t=W1; only=1"},
        {"http://m.kelvor.com/blogger", "sid=T1; t=W1"},
        {"http://x.m.kelvor.com/blog", "sid=T1; t=W1"}, // a host-only cookie skips sub-hosts
        {"http://notkelvor.com/", ""},
        {"http://kelvor.com.evil.org/", ""},
        {"not a url", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(store.cookieHeaderForURL(c.url), c.header);
    }
}

TEST(CookieStoreTest, SettingAgainReplacesOnlyTheSameNameDomainAndPath) {
    CookieStore store;
    store.setCookie({"sid", "old", ".kelvor.com", "/"});
    store.setCookie({"sid", "other-path", ".kelvor.com", "/m"});
    // An empty path counts as "/" and the domain is folded to lower case, so this has the same key
    // as the first cookie and replaces "old". The cookie under /m has a different key and stays.
    store.setCookie({"sid", "new", ".KELVOR.com", ""});
    // A cookie without a name, or without a domain as on the next line, is dropped silently. Five
    // calls therefore leave two cookies.
    store.setCookie({"", "nameless", ".kelvor.com", "/"});
    store.setCookie({"x", "no domain", "", "/"});

    const std::vector<Cookie> expected{{"sid", "new", ".kelvor.com", "/"}, {"sid", "other-path", ".kelvor.com", "/m"}};
    EXPECT_EQ(store.cookies(), expected);

    store.deleteAllCookies();
    EXPECT_TRUE(store.cookies().empty());
    EXPECT_EQ(store.cookieHeaderForURL("http://www.kelvor.com/"), "");
}

// The two threads share the store with no lock here, so the store has to do its own locking. How
// they interleave is open, so the reader accepts an empty header or any sid value, but never a
// torn one.
TEST(CookieStoreTest, WorkersReadWhileTheMainThreadWrites) {
    CookieStore store;
    std::thread reader([&] {
        for (int i = 0; i < 2000; ++i) {
            const std::string header = store.cookieHeaderForURL("http://www.kelvor.com/");
            EXPECT_TRUE(header.empty() || header.starts_with("sid="));
        }
    });
    for (int i = 0; i < 2000; ++i) {
        store.setCookie({"sid", std::to_string(i), ".kelvor.com", "/"});
        if (i % 100 == 0) {
            store.deleteAllCookies();
        }
    }
    // The reader uses the store by reference, so it must end before the store goes out of scope.
    // Destroying a thread that is still joinable would also terminate the program.
    reader.join();
}

TEST(CookieStoreTest, ServersSetCookiesForThemselvesOnly) {
    CookieStore store;
    const char* from = "http://login.kelvor.com/web/signin?x=1";
    struct Case {
        const char* header;
        const char* to;     // a URL that should carry what was set
        const char* expect; // its Cookie header afterwards
    };
    // The rows run in order on one store and build on each other. The second replaces AB12 with
    // CD34, the fifth still sees mt and w, and the seventh removes mt, leaving w alone at the
    // root. Without a Path, f takes /web from /web/signin. Setting f twice leaves one cookie,
    // which the count at the end relies on.
    const Case cases[] = {
        {"mt=AB12; Path=/; HttpOnly", "http://login.kelvor.com/other", "mt=AB12"},
        {"mt=CD34; path=/", "http://login.kelvor.com/", "mt=CD34"},          // replaces by name, host, path
        {"w=1; Domain=kelvor.com; Path=/", "http://www.kelvor.com/", "w=1"}, // the whole domain
        {"x=1; Domain=evil.org", "http://evil.org/", ""},                    // not the setter's domain
        {"f=1", "http://login.kelvor.com/web/page", "mt=CD34; w=1; f=1"},    // the folder of the URL
        {"f=1", "http://login.kelvor.com/", "mt=CD34; w=1"},                 // ... and only there
        {"mt=gone; Path=/; Max-Age=0", "http://login.kelvor.com/", "w=1"},   // removed
        {"=novalue", "http://login.kelvor.com/", "w=1"},
        {"no equals sign", "http://login.kelvor.com/", "w=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        store.setCookieFromHeader(c.header, from);
        EXPECT_EQ(store.cookieHeaderForURL(c.to), c.expect);
    }
    store.setCookieFromHeader("y=1", "not a url");
    EXPECT_EQ(store.cookies().size(), 2u); // w and f; nothing from the bad URL
}

TEST(CookieStoreTest, NoCookieReachesAWholePublicSuffixOrOtherAddresses) {
    struct Case {
        const char* from;
        const char* header;
        const char* carries; // a URL that gets "c=1"; nullptr: nothing is stored
        const char* skips;   // a URL that must not get it
    };
    const Case cases[] = {
        {"http://www.evil.com/", "c=1; Domain=com", nullptr, "http://www.kelvor.com/"},
        {"http://www.evil.com/", "c=1; Domain=.COM", nullptr, "http://www.evil.com/"},
        {"http://a.b.co.uk/", "c=1; Domain=co.uk", nullptr, "http://x.co.uk/"},
        {"http://me.github.io/", "c=1; Domain=github.io", nullptr, "http://you.github.io/"},
        {"http://a.localhost/", "c=1; Domain=localhost", nullptr, "http://b.localhost/"},
        // The suffix itself may set a cookie, for no host but itself.
        {"http://github.io/", "c=1; Domain=github.io", "http://github.io/", "http://you.github.io/"},
        {"http://www.kelvor.com.cn/", "c=1; Domain=kelvor.com.cn", "http://m.kelvor.com.cn/", "http://x.com.cn/"},
        {"http://127.0.0.1:8080/", "c=1; Domain=0.0.1", nullptr, "http://10.0.0.1/"},
        {"http://127.0.0.1:8080/", "c=1; Domain=127.0.0.1", "http://127.0.0.1/", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.header);
        // A fresh store for each row, so that an empty store proves this very header was refused.
        CookieStore store;
        store.setCookieFromHeader(c.header, c.from);
        if (c.carries) {
            EXPECT_EQ(store.cookieHeaderForURL(c.carries), "c=1");
        } else {
            EXPECT_TRUE(store.cookies().empty());
        }
        if (c.skips) {
            EXPECT_EQ(store.cookieHeaderForURL(c.skips), "");
        }
    }

    CookieStore store;
    store.setCookie({"c", "1", ".com", "/"});
    store.setCookie({"c", "1", ".co.uk", "/"});
    store.setCookie({"ip", "1", ".0.0.1", "/"});
    store.setCookie({"sid", "T1", ".kelvor.com", "/"});
    EXPECT_EQ(store.cookies().size(), 2u);
    EXPECT_EQ(store.cookieHeaderForURL("http://www.other.com/"), "");
    EXPECT_EQ(store.cookieHeaderForURL("http://10.0.0.1/"), "");
    EXPECT_EQ(store.cookieHeaderForURL("http://www.kelvor.com/"), "sid=T1");
}

// Expiry, secure and script-hidden cookies as servers set them, on a clock moved by hand.
class CookieRulesTest : public ::testing::Test {
protected:
    // The current clock is global to the process, so TearDown has to take the manual one out again
    // or later tests would run on it.
    void SetUp() override { base::Clock::setCurrent(clock_); }
    void TearDown() override { base::Clock::setCurrent(nullptr); }

    std::shared_ptr<base::ManualClock> clock_ = std::make_shared<base::ManualClock>(); // 2014-05-13 16:53:20
};

TEST_F(CookieRulesTest, ExpiresAndMaxAgeDateTheCookieAndAPastDateRemovesIt) {
    const char* from = "http://www.kelvor.com/";
    struct Case {
        const char* header;
        const char* afterSet;   // the Cookie header right after
        double later;           // seconds the clock then moves
        const char* afterLater; // the Cookie header then
    };
    // The dates lie 3600 seconds after the manual clock's start, so 3599 still carries the cookie
    // and 3601 does not. In the Max-Age row 61 seconds is past the 60 allowed, although Expires is
    // years away.
    const Case cases[] = {
        {"a=1; Expires=Tue, 13 May 2014 17:53:20 GMT", "a=1", 3599, "a=1"},
        {"a=1; Expires=Tue, 13 May 2014 17:53:20 GMT", "a=1", 3601, ""},
        {"a=1; expires=Tuesday, 13-May-14 17:53:20 GMT", "a=1", 3601, ""},         // the old two-digit year form
        {"a=1; Expires=Tue May 13 17:53:20 2014", "a=1", 3599, "a=1"},             // asctime
        {"a=1; Max-Age=60; Expires=Thu, 01 Jan 2037 00:00:00 GMT", "a=1", 61, ""}, // Max-Age wins
        {"a=1; Expires=not a date", "a=1", 1e8, "a=1"},                            // a session cookie
        {"a=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT", "", 0, ""},                 // sign-out: gone at once
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        net::CookieStore store;
        // An older cookie with the same key comes first, so the row with a past date shows that
        // such a header deletes what is stored, not just that it adds nothing.
        store.setCookieFromHeader("a=old", from);
        store.setCookieFromHeader(c.header, from);
        EXPECT_EQ(store.cookieHeaderForURL(from), c.afterSet);
        clock_->setNow(base::ManualClock::kDefaultStart + c.later);
        EXPECT_EQ(store.cookieHeaderForURL(from), c.afterLater);
        // An expired cookie must also vanish from the list, not only from the header.
        EXPECT_EQ(store.cookies().size(), std::string(c.afterLater).empty() ? 0u : 1u);
        // Back to the start, since each row's dates count from there. Left at 3601, the clock
        // would make the next row's cookie expired on arrival.
        clock_->setNow(base::ManualClock::kDefaultStart);
    }
}

TEST_F(CookieRulesTest, SecureCookiesTravelOnlyOverHttpsAndHttpOnlyIsKept) {
    net::CookieStore store;
    store.setCookieFromHeader("s=1; Secure; Domain=kelvor.com", "https://login.kelvor.com/");
    store.setCookieFromHeader("p=1; Secure", "http://login.kelvor.com/"); // plain http may not set one
    // Set over https but without Secure, so plain http carries it too. HttpOnly does not keep it
    // out of requests; it is only a flag on the stored cookie.
    store.setCookieFromHeader("h=1; HttpOnly", "https://login.kelvor.com/");

    EXPECT_EQ(store.cookieHeaderForURL("https://www.kelvor.com/"), "s=1");
    EXPECT_EQ(store.cookieHeaderForURL("http://www.kelvor.com/"), "");
    EXPECT_EQ(store.cookieHeaderForURL("http://login.kelvor.com/"), "h=1");
    EXPECT_EQ(store.cookieHeaderForURL("https://login.kelvor.com/"), "s=1; h=1");
    const auto all = store.cookies();
    // Three headers were sent and two cookies remain, as p was refused. The assertion stops the
    // test before the indexing below could run past the end; s comes first, then h.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(all[0].secure);
    EXPECT_FALSE(all[0].httpOnly);
    EXPECT_TRUE(all[1].httpOnly);
    EXPECT_FALSE(all[1].secure);
}

TEST(CookieDateTest, ReadsTheFormsServersSend) {
    struct Case {
        const char* text;
        std::optional<double> seconds;
    };
    // The first four spell the same instant, so they share one number, and the two-digit year 94
    // has to be read as 1994. Text that is no date gives no value rather than zero, which would be
    // a real date in 1970.
    const Case cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777.0},
        {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777.0},
        {"Sun Nov  6 08:49:37 1994", 784111777.0},
        {"Sun, 06-Nov-1994 08:49:37 GMT", 784111777.0},
        {"", std::nullopt},
        {"tomorrow", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base::optionalOf(net::CookieStore::parseCookieDate(c.text)), c.seconds);
    }
}

} // namespace
