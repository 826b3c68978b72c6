#pragma once
// Feed cell tests of the cells KNNFeedCellsTailWiring registers: the kind cells and these registered, and
// the factory left as the feed screens alone make it.

#include "KNClasses/NewsFeedCells/Kinds/KNNFeedCellsTailWiring.h"
#include "tests/KNClasses/NewsFeedCells/FeedCellsFixture.h"

namespace testsupport {

class FeedCellsTailTest : public FeedCellsTest {
protected:
    FeedCellsTailTest() { KNNFeedCellsTailWiring::install(); }
    ~FeedCellsTailTest() override {
        for (const auto name : KNNFeedCellsTailWiring::cellClassNames()) {
            KNNNewsFeedCell::unregisterCellClass(name);
        }
    }
};

} // namespace testsupport
