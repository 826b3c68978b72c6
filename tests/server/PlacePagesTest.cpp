// The place pages of the stand-in's web host: by the place's key, by a member's own place id, and nothing for
// what names no place of the world.

#include "server/PlacePages.h"

#include <gtest/gtest.h>

namespace {

TEST(PlacePagesTest, PagesAreFoundByKeyOrOwnPlaceIdAndNothingElse) {
    struct Case {
        const char* path;
        const char* shows; // nullptr: no page
    } cases[] = {
        {"/place/poi/B0FFF1", "颐和园"},
        {"/place/poi/B0FFF2", "北京大学"},
        {"/place/poi/200000002/51002", "北京大学"},
        {"/place/poi/200000002/51001", "颐和园"},
        {"/place/poi/UNKNOWN", nullptr},
        {"/place/poi/", nullptr},
        {"/place/poi/200000002/0", nullptr},
        {"/place/poi/200000002/51002x", nullptr},
        {"/place/poi/200000002/99999", nullptr},
        {"/place/nearby-new", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto page = server::PlacePages::pageFor(c.path);
        ASSERT_EQ(page.has_value(), c.shows != nullptr);
        if (c.shows) {
            EXPECT_NE(page->find(std::string("<title>") + c.shows + "</title>"), std::string::npos) << *page;
            EXPECT_NE(page->find("条签到"), std::string::npos);
        }
    }
}

} // namespace
