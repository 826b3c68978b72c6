// Matching a host against the product's domains: by whole labels, never by a bare ending of the text.
#include "platform/net/HostMatch.h"

#include <gtest/gtest.h>

namespace {

TEST(HostMatchTest, AHostLiesInADomainByWholeLabels) {
    struct Case {
        const char* host;
        const char* domain;
        bool matches;
    };
    const Case cases[] = {
        {"kelvor.com", "kelvor.com", true},
        {"m.kelvor.com", "kelvor.com", true},
        {"a.b.KELVOR.com", "kelvor.COM", true},
        {"m.kelvor.com", ".kelvor.com", true},
        {"m.kelvor.com.", "kelvor.com", true},
        {"m.kelvor.com:8080", "kelvor.com", true},
        // Look-alikes: a bare ending of the text, the domain as a label further left, a longer last label.
        {"evilkelvor.com", "kelvor.com", false},
        {"kelvor.com.evil.test", "kelvor.com", false},
        {"kelvor.comx", "kelvor.com", false},
        {"com", "kelvor.com", false},
        {"x-kelvor.com", "kelvor.com", false},
        // An entry with a port wants that port.
        {"127.0.0.1:8080", "127.0.0.1:8080", true},
        {"127.0.0.1:8081", "127.0.0.1:8080", false},
        {"127.0.0.1", "127.0.0.1:8080", false},
        {"m.kelvor.com:8080", "kelvor.com:8080", true},
        {"m.kelvor.com:9", "kelvor.com:8080", false},
        // An address lies only in itself.
        {"1.127.0.0.1", "127.0.0.1", false},
        {"127.0.0.1:5", "127.0.0.1", true},
        {"", "kelvor.com", false},
        {"kelvor.com", "", false},
        {"kelvor.com", ".", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(net::hostInDomain(c.host, c.domain), c.matches) << c.host << " in " << c.domain;
    }
    EXPECT_TRUE(net::hostInAnyDomain("img.kelvorimg.com", {"kelvor.com", "kelvorimg.com"}));
    EXPECT_FALSE(net::hostInAnyDomain("evilkelvorimg.com", {"kelvor.com", "kelvorimg.com"}));
    EXPECT_FALSE(net::hostInAnyDomain("kelvor.com", {}));
}

} // namespace
