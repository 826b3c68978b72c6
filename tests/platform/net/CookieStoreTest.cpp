// Which requests carry which cookies, replacement by name, domain and path, and deleting them all.
#include "platform/net/CookieStore.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using net::Cookie;
using net::CookieStore;

TEST(CookieStoreTest, ADottedDomainReachesEveryHostUnderItAndAPathItsSubpaths) {
    CookieStore store;
    store.setCookie({"sid", "T1", ".Kelvor.com", "/"});
    store.setCookie({"t", "W1", ".kelvor.com", "/"});
    store.setCookie({"only", "1", "m.kelvor.com", "/blog"});

    struct Case {
        const char* url;
        const char* header;
    };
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
    store.setCookie({"sid", "new", ".KELVOR.com", ""});
    store.setCookie({"", "nameless", ".kelvor.com", "/"});
    store.setCookie({"x", "no domain", "", "/"});

    const std::vector<Cookie> expected{{"sid", "new", ".kelvor.com", "/"}, {"sid", "other-path", ".kelvor.com", "/m"}};
    EXPECT_EQ(store.cookies(), expected);

    store.deleteAllCookies();
    EXPECT_TRUE(store.cookies().empty());
    EXPECT_EQ(store.cookieHeaderForURL("http://www.kelvor.com/"), "");
}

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

} // namespace
