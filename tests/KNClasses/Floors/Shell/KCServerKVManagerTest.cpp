// The server key-values: the resource table, the update notice, and error texts taken from it.

#include "KNClasses/Floors/Shell/KCServerKVManager.h"

#include "KCCommon/KCBaseRequest.h"
#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/KLPropertyList.h"
#include "tests/KCCommon/ApiFixture.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileManager.h"
#include "platform/base/Json.h"

#include <gtest/gtest.h>

namespace {

// The tests change the one shared KCServerKVManager, by pointing the resource folder at property
// lists of their own or by setting the table directly, and then look up keys in it. Because that
// manager outlives each test, the fixture reloads the table from the real resources before and
// after. ServerErrorTextTest goes one step further and installs the table as the source of error
// texts, so that a failed request takes its title from there.
struct UpdateListener : KCServerKVManagerDelegate {
    void serverKVManagerDidUpdateSucess(KCServerKVManager&) override { ++successes; }
    int successes = 0;
};

class KCServerKVManagerTest : public ::testing::Test {
protected:
    KCServerKVManagerTest() {
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
        manager = KCServerKVManager::shareManager();
        // The shared manager may still hold the table an earlier test gave it; reading again
        // starts each test from the resources.
        manager->readFromDisk();
    }
    // Runs before dir is removed. The resource path may point into dir by now, so it is put back
    // first and the table read from there, leaving later tests the usual texts.
    ~KCServerKVManagerTest() override {
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
        manager->readFromDisk();
    }

    testsupport::TempDir dir;
    std::shared_ptr<KCServerKVManager> manager;
};

TEST_F(KCServerKVManagerTest, TheResourceHoldsTheErrorTextsOfTheCommonCodes) {
    EXPECT_EQ(manager, KCServerKVManager::shareManager());
    // With the client's own codes: network trouble, location services off, no position found.
    for (const char* code : {"4", "452", "10000", "10001", "10002", "10006", "20002", "20003", "20100", "20110",
                             "20400", "20401", "25001", "26001", "26002", "40002", "40010", "40011"}) {
        SCOPED_TRACE(code);
        // Each value is itself JSON text, an object with the message under msg_cn and msg. A
        // missing message counts as an empty one, so both fail the check.
        const auto value = manager->valueForKey(code);
        ASSERT_TRUE(value);
        const auto entry = base::Json::read(*value);
        ASSERT_TRUE(entry);
        EXPECT_FALSE((*entry)["msg_cn"].asString().value_or("").empty());
        EXPECT_FALSE((*entry)["msg"].asString().value_or("").empty());
    }
    EXPECT_FALSE(manager->valueForKey("99999"));
    // The manager has a path() of its own, but a lookup by that name must find nothing.
    EXPECT_FALSE(manager->valueForKey("path"));
}

TEST_F(KCServerKVManagerTest, UpdateAnnouncesTheTableEvenWithoutOne) {
    // The temporary folder holds no table, and the one in memory is cleared next, so update() has
    // nothing to announce but the update itself.
    KLBundle::setResourcePath(dir.path());
    manager->setKvDictionary(std::nullopt);
    auto listener = std::make_shared<UpdateListener>();
    manager->setDelegate(listener);
    int notices = 0;
    auto observer = base::NotificationCenter::defaultCenter().addObserver(
        kServerKVUpdateNotification, [&](const base::Notification&) { ++notices; });
    manager->update();
    // Both counts are read right after the call without waiting: the notice and the delegate call
    // happen inside update(), once each.
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(listener->successes, 1);
    EXPECT_FALSE(manager->kvDictionary());
    EXPECT_FALSE(manager->valueForKey("40002"));
    // The manager lives on after this test, so the listener is taken off again.
    manager->setDelegate(nullptr);
}

TEST_F(KCServerKVManagerTest, SaveToDiskWritesTheTableIntoTheCommonFolder) {
    EXPECT_EQ(manager->path().filename(), "serverkv");
    EXPECT_EQ(manager->path().parent_path().filename(), "common");
    // The folder is the one of the files when the manager was made; it may be gone since.
    ASSERT_TRUE(base::FileManager::createDirectories(manager->path().parent_path()));
    manager->setKvDictionary(base::Dictionary{{"40020", base::Value("复制的文字")}});
    // The table is written as a property list, although the file has no extension, and is read
    // back from the file here, not from the manager.
    manager->saveToDisk();
    const auto saved = KLPropertyList::readFile(manager->path());
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["40020"].asString(), "复制的文字");
}

TEST_F(KCServerKVManagerTest, TheMenuTableFillsOnlyTheKeysTheMainTableLacks) {
    auto write = [&](const char* name, base::Dictionary table) {
        ASSERT_TRUE(base::AtomicFile::write(dir.path() / name, *KLPropertyList::write(base::Value(std::move(table)))));
    };
    // 60001 stands in both tables with different values, 4 only in this one and 60006 only in the
    // menu's. After the merge 60001 is still "main", 4 is still "four" and 60006 has come in as
    // "menu 6".
    write("serverkv.plist", {{"60001", base::Value("main")}, {"4", base::Value("four")}});
    KLBundle::setResourcePath(dir.path());
    manager->readFromDisk();
    // Without the menu table, nothing changes.
    manager->checkMenuMsg();
    EXPECT_EQ(manager->kvDictionary()->size(), 2u);

    write("serverkv_menu.plist", {{"60001", base::Value("menu")}, {"60006", base::Value("menu 6")}});
    // The update itself does not merge.
    manager->update();
    EXPECT_FALSE(manager->valueForKey("60006"));
    manager->checkMenuMsg();
    EXPECT_EQ(manager->valueForKey("60001"), "main");
    EXPECT_EQ(manager->valueForKey("60006"), "menu 6");
    EXPECT_EQ(manager->valueForKey("4"), "four");

    // Nothing to merge into without a table.
    manager->setKvDictionary(std::nullopt);
    // The menu file is still there, yet merging must not create a main table out of it.
    manager->checkMenuMsg();
    EXPECT_FALSE(manager->kvDictionary());
}

class ServerErrorTextTest : public apitest::ApiFixture {
protected:
    ServerErrorTextTest() {
        // The table is read again here so that the expected texts come from the resources,
        // whatever was set on the shared manager before.
        KCServerKVManager::shareManager()->readFromDisk();
        KCServerKVManager::installKeyValueSource();
    }
};

TEST_F(ServerErrorTextTest, ErrorTitlesComeFromTheServerKeyValues) {
    // The server's own words differ from the table's text for 20003, so the checks show which of
    // the two reaches the title and the heads-up.
    server.failNext("user/getInfo", server::Fault::error(20003, "服务器的原话"));
    auto request = KCBaseRequest::create();
    auto calls = record(*request);
    request->sendQuery(base::Dictionary{{"session_key", base::Value(session.sessionKey)}}, "user/getInfo");
    waitFor(*calls);
    ASSERT_EQ(calls->errors, 1);
    EXPECT_EQ(calls->error->titleForError(), "内容重复，请勿重复发布");
    ASSERT_EQ(shown->headsUps().size(), 1u);
    EXPECT_EQ(shown->headsUps()[0].text, "内容重复，请勿重复发布");

    server.failNext("user/getInfo", server::Fault::ServerError);
    // The same request is used again with a new record, which counts from zero; that is why one
    // error is expected here and not two.
    calls = record(*request);
    request->sendQuery(base::Dictionary{{"session_key", base::Value(session.sessionKey)}}, "user/getInfo");
    waitFor(*calls);
    ASSERT_EQ(calls->errors, 1);
    EXPECT_EQ(calls->error->titleForError(), "网络不给力，请检查网络设置");
}

} // namespace
