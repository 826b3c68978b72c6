// The address-book watcher against the stand-in and the address-book stand-in, on the manual clock: the first
// watch writes the snapshot and uploads the whole book; a burst of changes leads to one incremental upload of
// the contacts with a new first number, 30 s after the last change; other edits, a switched-off watch, an
// offline phone and a refused upload each behave as the watcher promises.

#include "KNClasses/Friends/KNAddressBookSharedService.h"

#include "tests/KNClasses/Floors/Lists/ListsFixture.h"

#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "server/api/ContactApi.h"

#include "platform/device/AddressBook.h"
#include "platform/net/Reachability.h"

#include <gtest/gtest.h>

namespace {

device::AddressBookPerson bookPerson(uint32_t id, const std::string& name, const std::string& phone) {
    device::AddressBookPerson entry;
    entry.recordId = id;
    entry.lastName = name;
    entry.phones = {{"mobile", phone}};
    return entry;
}

class AddressBookWatcherTest : public liststest::ListsTest {
protected:
    AddressBookWatcherTest() {
        device::AddressBook::reset();
        device::AddressBook::setFile(dir / "book.json");
        book = {bookPerson(1, "陈静", "13800000005")};
        device::AddressBook::writePeople(book);
        device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Authorized);
    }
    ~AddressBookWatcherTest() override {
    }

    // The phone's own address book changes.
    void edit(std::vector<device::AddressBookPerson> people) {
        book = std::move(people);
        device::AddressBook::writePeople(book);
        device::AddressBook::simulateExternalChange();
    }
    // Lets the watcher thread, the main loop and the serial queue settle without moving the clock. The watcher
    // thread is waited for, not given a moment: on a loaded machine a change could reach it after the clock moved.
    void settleAll(const std::shared_ptr<KNAddressBookSharedService>& service) {
        for (int i = 0; i < 3; ++i) {
            service->waitForWatcherThread();
            service->serialQueue().drain();
            settle();
        }
    }
    std::vector<std::string> uploadedPhones(const server::ReceivedRequest& request) {
        std::vector<std::string> phones;
        const auto upload = server::ContactApi::decodeUpload(request.params.value("data"));
        EXPECT_TRUE(upload.has_value());
        for (const auto& contact : upload ? (*upload)["contacts"].asArray() : base::ArrayView()) {
            phones.push_back(std::string(contact["phones"][0]["phone_number"].asString().value_or("")));
        }
        return phones;
    }
    // Watching switched on for the signed-in member, and registered.
    std::shared_ptr<KNAddressBookSharedService> watching() {
        KNSettingManager::setWatchAddressBookValue(true);
        const auto service = KNAddressBookSharedService::sharedInstance();
        service->registerForAddressBookChanges();
        EXPECT_TRUE(runUntil([&] { return service->isRegistered(); }));
        settleAll(service);
        return service;
    }
    size_t incSyncs() { return server.log().forMethod("contact/incSync").size(); }

    std::vector<device::AddressBookPerson> book;
};

TEST_F(AddressBookWatcherTest, AFirstWatchWritesTheSnapshotAndUploadsTheWholeBook) {
    ASSERT_FALSE(KNAddressBookSharedService::readSnapshot());
    const auto service = watching();
    ASSERT_TRUE(runUntil([] { return KNAddressBookSharedService::readSnapshot().has_value(); }));
    EXPECT_EQ(KNAddressBookSharedService::readSnapshot()->size(), 1u);
    EXPECT_TRUE(runUntil([&] { return server.lastRequest("contact/getUpdatedList").has_value(); }))
        << "the whole book goes up once";
    EXPECT_EQ(incSyncs(), 0u) << "no increment for the contacts that were there";
}

TEST_F(AddressBookWatcherTest, ABurstUploadsTheNewFirstNumberOnce30SecondsAfterTheLastChange) {
    const auto service = watching();
    ASSERT_TRUE(KNAddressBookSharedService::readSnapshot());
    // Ten edits within 20 s: a new contact, then the same book again and again.
    for (int i = 0; i < 10; ++i) {
        edit({bookPerson(1, "陈静", "13800000005"), bookPerson(2, "老周", "13911112222")});
        settleAll(service);
        advanceBy(2);
    }
    EXPECT_TRUE(service->isChangeTimerRunning());
    advanceBy(27);
    settleAll(service);
    EXPECT_EQ(incSyncs(), 0u) << "29 s after the last change";
    advanceBy(2);
    settleAll(service);
    ASSERT_TRUE(runUntil([&] { return incSyncs() == 1; }));
    settleAll(service);
    EXPECT_EQ(uploadedPhones(server.log().forMethod("contact/incSync").back()),
              std::vector<std::string>{"13911112222"});
    ASSERT_TRUE(runUntil([&] {
        service->serialQueue().drain();
        return service->changedPersonsInAddressBook().empty();
    }));
    EXPECT_EQ(KNAddressBookSharedService::readSnapshot()->size(), 2u) << "the accepted contact joins the snapshot";

    // A new name, a new e-mail, a second number, a removal: nothing new to upload.
    auto renamed = bookPerson(2, "周先生", "13911112222");
    renamed.emails = {{"home", "zhou@example.com"}};
    renamed.phones.push_back({"work", "01066668888"});
    edit({renamed});
    settleAll(service);
    advanceBy(31);
    settleAll(service);
    EXPECT_EQ(incSyncs(), 1u);
}

TEST_F(AddressBookWatcherTest, ASwitchedOffWatchIgnoresChanges) {
    const auto service = watching();
    KNSettingManager::setWatchAddressBookValue(false);
    edit({bookPerson(1, "陈静", "13800000005"), bookPerson(3, "小吴", "13933334444")});
    settleAll(service);
    EXPECT_FALSE(service->isChangeTimerRunning());
    advanceBy(31);
    settleAll(service);
    EXPECT_EQ(incSyncs(), 0u);

    // Deregistered, a change reaches nobody even with the setting on.
    KNSettingManager::setWatchAddressBookValue(true);
    service->deregisterForAddressBookChanges();
    edit({bookPerson(1, "陈静", "13800000005"), bookPerson(4, "小郑", "13955556666")});
    settleAll(service);
    EXPECT_FALSE(service->isChangeTimerRunning());
}

TEST_F(AddressBookWatcherTest, OfflineContactsWaitForWifiAndARefusalSendsThemAgainNextTime) {
    const auto service = watching();
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable);
    edit({bookPerson(1, "陈静", "13800000005"), bookPerson(2, "老周", "13911112222")});
    settleAll(service);
    advanceBy(31);
    settleAll(service);
    EXPECT_EQ(incSyncs(), 0u);
    ASSERT_EQ(service->changedPersonsInAddressBook().size(), 1u) << "kept while offline";

    // Mobile data: still waiting; Wi-Fi: sent 30 s later. The server refuses it.
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWWAN);
    settleAll(service);
    EXPECT_FALSE(service->isChangeTimerRunning());
    server.failNext("contact/incSync", server::Fault::error(40171, "通讯录数据错误"));
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
    settleAll(service);
    EXPECT_TRUE(service->isChangeTimerRunning());
    advanceBy(31);
    settleAll(service);
    ASSERT_TRUE(runUntil([&] { return incSyncs() == 1; }));
    settleAll(service);
    EXPECT_TRUE(service->changedPersonsInAddressBook().empty()) << "a refusal drops the pending contacts";
    EXPECT_EQ(KNAddressBookSharedService::readSnapshot()->size(), 1u) << "and the snapshot does not grow";

    // The next change finds 老周 again.
    edit(book);
    settleAll(service);
    advanceBy(31);
    settleAll(service);
    ASSERT_TRUE(runUntil([&] { return incSyncs() == 2; }));
    EXPECT_EQ(uploadedPhones(server.log().forMethod("contact/incSync").back()),
              std::vector<std::string>{"13911112222"});
}

} // namespace
