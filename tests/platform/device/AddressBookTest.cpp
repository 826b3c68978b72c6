// The address-book stand-in: people from the fixture file, authorisation and its request, a store per thread
// whose saves reach the file whole and tell the other stores on their own threads.

#include "platform/device/AddressBook.h"

#include "platform/base/Thread.h"
#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

namespace {

// Each test starts from reset global state, with a two-person file in its own temporary folder.
// The destructor resets again before dir is destroyed, so the address book no longer points at
// that folder when it goes.
class AddressBookTest : public testsupport::RunLoopFixture {
protected:
    AddressBookTest() {
        device::AddressBook::reset();
        device::AddressBook::setFile(dir / "people.json");
        device::AddressBookPerson li;
        li.recordId = 1;
        li.lastName = "李";
        li.firstName = "娜";
        li.phones = {{"mobile", "+86 138-0000-0002"}};
        li.ims = {{"work", "QQ", "10002"}};
        li.birthday = 666489600;
        li.image = {1, 2, 250};
        device::AddressBookPerson zhang;
        // Has neither phones nor an image, and its id 4 leaves a gap after 1; the tests use both
        // facts.
        zhang.recordId = 4;
        zhang.lastName = "张";
        zhang.urls = {{"home page", "http://a"}};
        EXPECT_TRUE(device::AddressBook::writePeople({li, zhang}));
    }
    ~AddressBookTest() override { device::AddressBook::reset(); }

    testsupport::TempDir dir;
};

TEST_F(AddressBookTest, AuthorisationDecidesWhetherAStoreOpens) {
    // After the fixture's reset nothing has been authorised yet, so no store opens although the
    // file is there.
    EXPECT_EQ(device::AddressBook::create(), nullptr);
    // The order matters: true comes last and leaves the status Authorized, which the repeated
    // request below depends on.
    for (const bool answer : {false, true}) {
        device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::NotDetermined);
        device::AddressBook::setRequestAnswer(answer);
        // Stays at -1 until the answer arrives, so a refusal (0) can be told from no answer yet.
        std::atomic<int> heard{-1};
        device::AddressBook::requestAccess([&heard](bool granted) { heard = granted ? 1 : 0; });
        ASSERT_TRUE(runUntil([&] { return heard >= 0; }));
        EXPECT_EQ(heard, answer ? 1 : 0);
        EXPECT_EQ(device::AddressBook::authorizationStatus(),
                  answer ? device::AddressBookAuthorization::Authorized : device::AddressBookAuthorization::Denied);
    }
    // Decided once, a request asks nobody again.
    device::AddressBook::setRequestAnswer(false);
    std::atomic<int> heard{-1};
    device::AddressBook::requestAccess([&heard](bool granted) { heard = granted ? 1 : 0; });
    ASSERT_TRUE(runUntil([&] { return heard >= 0; }));
    // Still granted although the prepared answer is now false, because the stored status decides.
    EXPECT_EQ(heard, 1);
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Restricted);
    EXPECT_EQ(device::AddressBook::create(), nullptr);
}

TEST_F(AddressBookTest, ChangesReachTheFileOnlyWhenSaved) {
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Authorized);
    auto book = device::AddressBook::create();
    ASSERT_NE(book, nullptr);
    ASSERT_EQ(book->people().size(), 2u);
    EXPECT_EQ(book->people()[0].phones[0].value, "+86 138-0000-0002");
    EXPECT_EQ(book->people()[0].ims[0].service, "QQ");
    EXPECT_EQ(book->people()[0].image, (base::Bytes{1, 2, 250}));
    EXPECT_TRUE(book->hasImage(1));
    EXPECT_FALSE(book->hasImage(4));

    EXPECT_TRUE(book->setImage(4, {9, 9}));
    EXPECT_TRUE(book->setUrls(1, {{"凯沃主页", "http://home"}}));
    // No person has record id 77, so the change is refused.
    EXPECT_FALSE(book->setUrls(77, {}));
    device::AddressBookPerson added;
    added.lastName = "赵";
    // One above the highest id, 4 + 1, and not the free 2. The revert below gives the number back,
    // so the next addition is 5 again.
    EXPECT_EQ(book->addPerson(added), 5u);
    // Reads the file and not the open store, so the unsaved person is not among them.
    EXPECT_EQ(device::AddressBook::storedPeople().size(), 2u);
    book->revert();
    EXPECT_FALSE(book->hasImage(4));

    EXPECT_TRUE(book->removeImage(1));
    EXPECT_EQ(book->addPerson(added), 5u);
    ASSERT_TRUE(book->save());
    const auto stored = device::AddressBook::storedPeople();
    ASSERT_EQ(stored.size(), 3u);
    // Record 1, whose image was removed before the save.
    EXPECT_TRUE(stored[0].image.empty());
    EXPECT_EQ(stored[2].lastName, "赵");
    EXPECT_TRUE(device::AddressBook::log().contains("save 3"));

    // A file that cannot be written keeps the changes unsaved.
    device::AddressBook::setFile(dir / "missing" / "people.json");
    book->setImage(1, {7});
    EXPECT_FALSE(book->save());
    EXPECT_TRUE(book->hasUnsavedChanges());
}

TEST_F(AddressBookTest, OutsideChangesReachEachStoreOnItsOwnThread) {
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Authorized);
    auto onMain = device::AddressBook::create();
    // A plain int is enough because this store was made on the main thread and its observer runs
    // there; workerHeard is written on the worker and read here, hence atomic.
    int mainHeard = 0;
    onMain->addChangeObserver([&mainHeard] { ++mainHeard; });

    base::Thread worker("address book");
    worker.start();
    std::unique_ptr<device::AddressBook> onWorker;
    std::atomic<int> workerHeard{0};
    std::atomic<bool> heardOnWorker{true};
    // The store must be created on the worker, since the creating thread is the one its observers
    // are called on.
    worker.performAndWait([&] {
        onWorker = device::AddressBook::create();
        onWorker->addChangeObserver([&] {
            // Once a call arrives on the wrong thread the flag stays false, whatever later calls
            // do.
            heardOnWorker = heardOnWorker && base::Thread::current() == &worker;
            ++workerHeard;
        });
    });

    // A save by one store is an outside change for the others only.
    worker.performAndWait([&] {
        onWorker->setImage(4, {3});
        EXPECT_TRUE(onWorker->save());
    });
    ASSERT_TRUE(runUntil([&] { return mainHeard == 1; }));
    EXPECT_EQ(workerHeard, 0);

    device::AddressBook::simulateExternalChange();
    // An outside change reaches both stores: the main one goes from 1 to 2, the worker's from 0 to
    // 1.
    ASSERT_TRUE(runUntil([&] { return mainHeard == 2 && workerHeard == 1; }));
    EXPECT_TRUE(heardOnWorker);
    // The store is destroyed on the thread it belongs to, which must happen before that thread is
    // joined.
    worker.performAndWait([&] { onWorker.reset(); });
    worker.join();
}

TEST_F(AddressBookTest, ABrokenFileReadsAsAnEmptyBook) {
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Authorized);
    // An empty file, a people value that is no array, and an array holding a bare number and a
    // person with fields of the wrong type.
    for (const char* text :
         {"", "{\"people\":3}", "{\"people\":[1,{\"record_id\":\"x\",\"phones\":7,\"image\":\"*\"}]}"}) {
        std::ofstream(dir / "people.json", std::ios::trunc) << text;
        const auto book = device::AddressBook::create();
        ASSERT_NE(book, nullptr);
        // The loop also passes for a book without people. If a malformed person is kept, its
        // mistyped fields must read as defaults: id 0, no phones, no image.
        for (const auto& person : book->people()) {
            EXPECT_EQ(person.recordId, 0u);
            EXPECT_TRUE(person.phones.empty());
            EXPECT_TRUE(person.image.empty());
        }
    }
}

} // namespace
