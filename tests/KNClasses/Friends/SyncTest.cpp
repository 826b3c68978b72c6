// The address-book sync against the stand-in and the address-book stand-in: members found among the contacts
// get their head picture and home link written into the book, the record of what was written lets a later
// undo take exactly that away again, new contacts are inserted, and a book that cannot be written fails.

#include "KNClasses/Floors/FriendsShared/KNAddressBookManager.h"
#include "KNClasses/Friends/KNSyncManager.h"

#include "tests/KCCommon/ApiFixture.h"

#include "KCCommon/KCMainUser.h"
#include "core/KCConfig.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Json.h"
#include "platform/device/AddressBook.h"

#include <gtest/gtest.h>

namespace {

// Runs the sync manager against the test server and an address book in a file, and checks the
// states it reports, the contacts it leaves behind and the record that makes an undo possible. The
// fixture stores three contacts: a member without a picture, a stranger, and a member with a
// picture and link of her own. sync() takes a manager to the point where it waits for its cards
// and hands them over, SyncStates notes what the delegate is told, and stored() reads a contact
// back from the book. The cards may only be handed over once the manager has reached its writing
// state.
device::AddressBookPerson contact(uint32_t id, std::string last, std::string first, std::string phone) {
    device::AddressBookPerson person;
    person.recordId = id;
    person.lastName = std::move(last);
    person.firstName = std::move(first);
    person.phones = {{"mobile", std::move(phone)}};
    return person;
}

// Notes the state and the text of each report. Both lists grow together, so the same index in each
// belongs to the same report.
class SyncStates : public KNAdressBookMgrDelegate {
public:
    void syncProgressOfAdressBookManager(KNAddressBookManager&, int state, float, const std::string& description,
                                         const KNAddressBookResult&) override {
        states.push_back(state);
        descriptions.push_back(description);
    }
    std::vector<int> states;
    std::vector<std::string> descriptions;
};

class SyncTest : public apitest::ApiFixture {
protected:
    SyncTest() {
        device::AddressBook::reset();
        device::AddressBook::setFile(dir / "people.json");
        device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Authorized);
        // Her picture and link exist before any sync, so the tests can tell what the sync wrote
        // from what was already hers.
        auto chen = contact(3, "陈", "静", "13800000005");
        chen.image = {1, 2, 3};
        chen.urls = {{"home page", "http://chen"}};
        // 李娜's number is stored with a country code and spaces, yet she must be found as a member,
        // so the match cannot rest on comparing the raw text.
        device::AddressBook::writePeople(
            {contact(1, "李", "娜", "+86 138 0000 0002"), contact(2, "路", "人", "13900000000"), chen});
    }
    ~SyncTest() override { device::AddressBook::reset(); }

    // Runs a manager to the write and through it.
    std::shared_ptr<KNSyncManager> sync(bool replaceHeads) {
        auto manager = KNSyncManager::create();
        manager->setNeedReplaceHeadImg(replaceHeads);
        // Set before the start, so that the first report is not missed.
        manager->setDelegate(states);
        manager->startSendSyncRequest();
        EXPECT_TRUE(within(20, [&] { return manager->syncState() == KNSyncManager::kStateWriting; }))
            << ::testing::PrintToString(states->states);
        // The manager stops in the writing state until it is given the cards, which here are the
        // ones it has matched itself.
        manager->startUpdatePersonCards(manager->updatesPersonCards());
        EXPECT_TRUE(within(20, [&] { return manager->syncState() >= KNSyncManager::kStateMatched; }));
        return manager;
    }
    // Returns a reference into storage that the next call refills, so copy the person if another
    // lookup follows. An unknown id gives a person with nothing filled in.
    static const device::AddressBookPerson& stored(uint32_t id) {
        static device::AddressBookPerson none;
        static std::vector<device::AddressBookPerson> people;
        people = device::AddressBook::storedPeople();
        for (const auto& person : people) {
            if (person.recordId == id) {
                return person;
            }
        }
        return none;
    }

    std::shared_ptr<SyncStates> states = std::make_shared<SyncStates>();
};

TEST_F(SyncTest, MembersGetTheirHeadsAndHomeLinksAndAnUndoTakesThemAway) {
    const auto manager = sync(false);
    // The whole sequence is compared, so a repeated, extra or reordered report fails as well.
    EXPECT_EQ(states->states, (std::vector<int>{1, 2, 3, 5, 6, 7}));
    EXPECT_EQ(states->descriptions.back(), "同步过程完成！");
    ASSERT_EQ(manager->updatesPersonCards().size(), 2u) << "李娜 and 陈静 are members";
    EXPECT_EQ(manager->updatedTotalNumber(), 2);

    // 李娜 had no picture: she gets one; 陈静 keeps hers and gets the link beside her own.
    const auto lina = stored(1);
    EXPECT_FALSE(lina.image.empty());
    ASSERT_EQ(lina.urls.size(), 1u);
    EXPECT_EQ(lina.urls[0].label, "凯沃主页");
    EXPECT_NE(lina.urls[0].value.find("/profile/200000002"), std::string::npos);
    // Heads are not to be replaced in this sync, so her own three bytes stay; her links go from 1
    // to 2.
    EXPECT_EQ(stored(3).image, (base::Bytes{1, 2, 3}));
    EXPECT_EQ(stored(3).urls.size(), 2u);
    EXPECT_TRUE(stored(2).urls.empty());
    EXPECT_TRUE(KNSyncManager::hasSyncDataToDelete());

    // A second sync that changes nothing leaves the record; a second copy of her link goes with the undo too.
    EXPECT_EQ(sync(false)->updatedTotalNumber(), 0);
    {
        // Doubles the link by editing the book directly, outside the sync, so the record knows
        // nothing of the second copy.
        auto book = device::AddressBook::create();
        auto urls = book->urls(1);
        urls.push_back(urls[0]);
        book->setUrls(1, urls);
        ASSERT_TRUE(book->save());
    }
    ASSERT_TRUE(KNSyncManager::deleteSyncData());
    EXPECT_TRUE(stored(1).image.empty());
    // Both copies are gone, although the sync wrote only one of them.
    EXPECT_TRUE(stored(1).urls.empty());
    EXPECT_EQ(stored(3).image, (base::Bytes{1, 2, 3})) << "a picture the sync did not write stays";
    // Of her two links only the sync's is removed: 2 - 1 leaves her own.
    EXPECT_EQ(stored(3).urls.size(), 1u);
    EXPECT_FALSE(KNSyncManager::hasSyncDataToDelete());
}

// Two syncs write one contact each, and the undo afterwards has to know both. It also has to leave
// a contact alone whose name no longer fits the record.
TEST_F(SyncTest, TheRecordKeepsEarlierSyncsAndRenamedContactsStayAlone) {
    // First only 李娜 is in the book; 陈静 is added before the second sync, which writes only her.
    auto people = device::AddressBook::storedPeople();
    const auto chen = people[2];
    people.pop_back();
    device::AddressBook::writePeople(people);
    // Only 李娜 is written here. In the second sync she has nothing new, so its count is again 1,
    // for 陈静.
    EXPECT_EQ(sync(false)->updatedTotalNumber(), 1);
    people = device::AddressBook::storedPeople();
    people.push_back(chen);
    device::AddressBook::writePeople(people);
    EXPECT_EQ(sync(false)->updatedTotalNumber(), 1);
    const auto record = base::AtomicFile::read(KNSyncManager::updatedPersonsFilePath());
    ASSERT_TRUE(record.has_value());
    // One entry from each sync, 1 + 1 = 2: the second adds to the record instead of replacing it.
    EXPECT_EQ(base::Json::read(std::span<const uint8_t>(*record)).value_or(base::Value()).size(), 2u)
        << "both syncs stay undoable";

    // 李娜's contact is renamed since: the undo leaves her alone and takes 陈静's link away.
    people = device::AddressBook::storedPeople();
    // Only the first name changes; record id and phone stay as they were, so it is the name that
    // makes the undo pass her by.
    people[0].firstName = "娜娜";
    device::AddressBook::writePeople(people);
    // Skipping a renamed contact does not count as a failure of the undo.
    ASSERT_TRUE(KNSyncManager::deleteSyncData());
    EXPECT_FALSE(stored(1).image.empty());
    EXPECT_EQ(stored(1).urls.size(), 1u);
    EXPECT_EQ(stored(3).urls.size(), 1u);
}

TEST_F(SyncTest, AnEmptyAddressBookSyncsToNoOne) {
    // A phone without contacts: no file, or a file with nobody in it.
    for (const bool withFile : {false, true}) {
        device::AddressBook::setFile(withFile ? std::optional(dir / "empty.vcf") : std::nullopt);
        // A new recorder for each round, so the last text checked below comes from this round's
        // sync.
        states = std::make_shared<SyncStates>();
        const auto manager = sync(false);
        // Reading an empty book directly gives the error Empty, but the sync takes it as a normal
        // end with 0 updated and not as a failure.
        EXPECT_EQ(manager->syncState(), KNSyncManager::kStateMatched) << withFile;
        EXPECT_EQ(manager->updatedTotalNumber(), 0) << withFile;
        EXPECT_EQ(states->descriptions.back(), "同步过程完成！") << withFile;
        EXPECT_EQ(KNAddressBookManager::readInLocalAddressBook().error().codeIn<AddressBookRead>(),
                  AddressBookRead::Empty)
            << withFile;
    }
    // A book that may not be read must be told apart from one with nobody in it.
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Denied);
    EXPECT_EQ(KNAddressBookManager::readInLocalAddressBook().error().codeIn<AddressBookRead>(),
              AddressBookRead::NoAccess);
}

// Goes through the steps by hand instead of calling sync(), because access has to be withdrawn
// between the match and the write.
TEST_F(SyncTest, ABookThatCannotBeWrittenFailsAndInsertsAddPeople) {
    auto manager = KNSyncManager::create();
    manager->setDelegate(states);
    manager->startSendSyncRequest();
    ASSERT_TRUE(within(20, [&] { return manager->syncState() == KNSyncManager::kStateWriting; }));
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Denied);
    manager->startUpdatePersonCards(manager->updatesPersonCards());
    ASSERT_TRUE(within(20, [&] { return manager->syncState() != KNSyncManager::kStateWriting; }));
    EXPECT_EQ(manager->syncState(), KNSyncManager::kStateFailed);
    EXPECT_EQ(states->descriptions.back(), "同步失败，请重试");
    // Without access even an empty list is refused, so the result reports on the book and not on
    // the cards.
    EXPECT_FALSE(KNSyncManager::insertPersonCards({}));

    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Authorized);
    KNPersonCardObject card = KNPersonCardObject::personCardWithDictionary(
        base::Json::read(R"({"user_name":"赵敏","phone_number":"13800000007","profile_url":"http://home/4294967397"})")
            .value_or(base::Value()));
    // The same card twice makes two contacts, as inserting does not look for duplicates: 3 + 2 =
    // 5.
    ASSERT_TRUE(KNSyncManager::insertPersonCards({card, card}));
    const auto people = device::AddressBook::storedPeople();
    ASSERT_EQ(people.size(), 5u);
    // The name comes as one string and is stored whole as the last name, without being split.
    EXPECT_EQ(people[4].lastName, "赵敏");
    EXPECT_EQ(people[4].urls[0].label, "凯沃主页");
    EXPECT_EQ(people[4].phones[0].value, "13800000007");
}

} // namespace
