// The stand-in's answers to the shell's other background calls, as the client reads them: the app-centre
// count onto the menu's apps row, the app list the menu builds from, and the error texts changed since a time.

#include "KNClasses/Floors/Shell/KCGetErrorMsgRequest.h"
#include "KNClasses/Floors/Shell/KCMultiListManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "server/api/ShellApi.h"
#include "tests/KCCommon/ApiFixture.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/IndexPath.h"

#include <gtest/gtest.h>

namespace {

class KCStartupServerTest : public apitest::ApiFixture {};

TEST_F(KCStartupServerTest, TheAppCentreCountReachesTheMenusAppsRow) {
    std::vector<std::pair<int64_t, int64_t>> tips; // row, count
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        kMainCatalogTipNumNotification, [&](const base::Notification& notice) {
            const auto path = notice.objectAs<ui::IndexPath>();
            // A notice without a path or a count is recorded as -1, so it shows up as a wrong pair
            // in the comparison.
            tips.emplace_back(path ? path->row : -1, notice.userInfo()["tipNum"].asInt64().value_or(-1));
        });
    // The test keeps no pointer to the delegate, yet the notice has to arrive after this statement
    // has ended.
    KSAppDelegate::create()->updateAppGamesTips();
    ASSERT_TRUE(runUntil([&] { return !tips.empty(); }));
    // The stand-in's menu marks two apps new.
    EXPECT_EQ(tips, (std::vector<std::pair<int64_t, int64_t>>{{KSAppDelegate::kAppGamesRow, 2}}));
}

TEST_F(KCStartupServerTest, TheAppListHasTheKeysTheMenuReads) {
    auto manager = KCMultiListManager::create();
    manager->update();
    // No delegate is set, so the file appearing is the sign that the fetch has succeeded.
    ASSERT_TRUE(runUntil([&] { return KCMultiListManager::readFromDisk().has_value(); }));
    // The value is copied out of the temporary optional because lists refers into it for the rest
    // of the test.
    const base::Value stored = *KCMultiListManager::readFromDisk();
    const auto& lists = stored["multi_list"].asArray();
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0]["list_type"].asInt64(), 1);
    EXPECT_EQ(lists[1]["list_type"].asInt64(), 2);
    for (const base::Value& list : lists) {
        EXPECT_TRUE(list["list_name"].asString().has_value());
        for (const base::Value& entry : list["list"].asArray()) {
            for (const char* key : {"name", "icon", "download_url", "package_name", "start_url"}) {
                EXPECT_TRUE(entry[key].asString().has_value()) << key;
            }
            // Host placeholders are filled in.
            EXPECT_EQ(std::string(entry["icon"].asString().value_or("")).find('{'), std::string::npos);
        }
    }
}

TEST_F(KCStartupServerTest, ErrorTextsComeOnlyWhenChangedSinceTheGivenTime) {
    struct Case {
        std::optional<int64_t> since;
        bool texts;
    };
    // The last two cases sit on either side of the limit: a time one below the modification time
    // still brings the texts, the very same time brings none.
    for (const Case& c : {Case{std::nullopt, true}, Case{server::ShellApi::kErrorTextsModified - 1, true},
                          Case{server::ShellApi::kErrorTextsModified, false}}) {
        auto request = KCGetErrorMsgRequest::create();
        auto calls = record(*request);
        request->loadFromModifyTime(c.since);
        waitFor(*calls);
        ASSERT_EQ(calls->completions, 1);
        // The modification time comes in every case, even with an empty list.
        EXPECT_EQ(calls->reply["modify_time"].asInt64(), server::ShellApi::kErrorTextsModified);
        const auto& texts = calls->reply["error_list"].asArray();
        EXPECT_EQ(texts.empty(), !c.texts);
        for (const base::Value& text : texts) {
            EXPECT_TRUE(text["error_code"].asInt64().has_value());
            EXPECT_TRUE(text["msg_cn"].asString().has_value());
        }
    }
}

} // namespace
