#pragma once
// Feed cell tests of the cells NewsFeedCellsModule::registerTailCells registers: the kind cells and these registered,
// and the factory left as the feed screens alone make it.

#include "KNClasses/NewsFeedCells/Module/NewsFeedCellsModule.h"
#include "tests/KNClasses/NewsFeedCells/FeedCellsFixture.h"

namespace testsupport {

class FeedCellsTailTest : public FeedCellsTest {
protected:
    FeedCellsTailTest() { NewsFeedCellsModule::registerTailCells(); }
    ~FeedCellsTailTest() override {
        for (const auto name : NewsFeedCellsModule::tailCellClassNames()) {
            KNNNewsFeedCell::unregisterCellClass(name);
        }
    }
};

} // namespace testsupport
