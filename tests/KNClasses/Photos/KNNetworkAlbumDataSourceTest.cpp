// The pick-an-album list's albums as replies give them: the types the member cannot upload into left out, bad
// entries and bad replies leaving a list that still answers with its create row.

#include "KNClasses/Photos/KNNetworkAlbumDataSource.h"

#include "platform/base/Json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class AlbumListRecorder : public KNNetworkAlbumDataSourceDelegate {
public:
    void dataLoadFinish() override { calls.push_back("finish"); }
    void dataLoadError(const KCError& error) override {
        calls.push_back("error " + std::to_string(error.code()) + " " + error.titleForError());
    }
    std::vector<std::string> calls;
};

std::vector<std::string> albumTitles(const KNNetworkAlbumDataSource& source) {
    std::vector<std::string> titles;
    for (const KNAlbumItem& album : source.albums()) {
        titles.push_back(album.title);
    }
    return titles;
}

TEST(NetworkAlbumDataSourceTest, RepliesBecomeTheAlbumsOfferedBelowTheCreateRow) {
    struct Case {
        const char* what;
        const char* reply;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {"types 2 and 3 left out",
         R"({"album_list":[{"id":1,"name":"甲","album_type":0},{"id":2,"name":"乙","album_type":2},
             {"id":3,"name":"丙","album_type":3},{"id":4,"name":"丁","album_type":1}]})",
         {"甲", "丁"}},
        {"entries that are no album skipped", R"({"album_list":[7,"x",null,{"id":5,"name":"戊"}]})", {"戊"}},
        {"no list", R"({"result":1})", {}},
        {"a list of the wrong type", R"({"album_list":{"id":1}})", {}},
        {"no dictionary", R"([1,2])", {"甲", "丁"}},
    };
    auto source = std::make_shared<KNNetworkAlbumDataSource>();
    auto recorder = std::make_shared<AlbumListRecorder>();
    source->setDelegate(recorder);
    // Each case follows the previous one: a reply that is no dictionary keeps what was listed.
    source->requestDidSucceed(base::Json::read(cases[0].reply).value_or(base::Value()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder->calls.clear();
        if (std::string(c.what) == "no dictionary") {
            source->requestDidSucceed(base::Json::read(cases[0].reply).value_or(base::Value()));
        }
        source->requestDidSucceed(base::Json::read(c.reply).value_or(base::Value()));
        EXPECT_EQ(albumTitles(*source), c.titles);
        EXPECT_FALSE(source->isRequesting());
        EXPECT_EQ(recorder->calls.back(), "finish");
        EXPECT_EQ(source->numberOfRowsInSection(), static_cast<int>(c.titles.size()) + 1);
        EXPECT_EQ(source->itemForRowAtIndexPath(0), nullptr) << "row 0 creates an album";
        EXPECT_EQ(source->itemForRowAtIndexPath(static_cast<int>(c.titles.size()) + 1), nullptr);
        if (!c.titles.empty()) {
            EXPECT_EQ(source->itemForRowAtIndexPath(1)->title, c.titles.front());
        }
    }
    EXPECT_EQ(source->heightForRowAtIndexPath(0), 52);
    EXPECT_EQ(source->heightForRowAtIndexPath(1), 56);

    // A failed request says the source's own words, not the request's.
    source->requestDidError();
    EXPECT_EQ(recorder->calls.back(), "error 40107 获取相册失败,请稍后重试");
}

} // namespace
