#pragma once
// Feed model tests: the rich-text fixture (source skins, fixed-metrics face: a Latin letter 8 wide at 16
// points) plus helpers that read fixture feeds written as JSON.

#include "platform/base/Json.h"
#include "tests/KNClasses/Floors/RichText/RichTextFixture.h"

#include <gtest/gtest.h>

#include <string_view>

namespace testsupport {

class FeedModelTest : public RichTextTest {
protected:
    static base::Value json(std::string_view text) {
        auto result = base::Json::read(text);
        EXPECT_TRUE(result) << result.error() << ": " << text;
        return std::move(result).value_or(base::Value());
    }
};

} // namespace testsupport
