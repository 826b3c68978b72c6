// Contact cards and the address-book upload: the upload text of a table of cards, card identity and the
// stored snapshot form, the scrambled text as the stand-in decodes it, and the upload's states against the
// stand-in with the address-book stand-in's fixture file.

#include "KNClasses/Floors/FriendsShared/KCContactRequest.h"
#include "KNClasses/Floors/FriendsShared/KNAddressBookManager.h"
#include "KNClasses/Floors/FriendsShared/KNPersonCardObject.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Friends/Module/FriendsModule.h"

#include "tests/KCCommon/ApiFixture.h"

#include "KLBaseLibs/KLBundle.h"
#include "core/KCConfig.h"
#include "server/api/ContactApi.h"

#include "platform/base/Json.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/AddressBook.h"

#include <gtest/gtest.h>

namespace {

// Checks how address-book people become cards, how cards become the upload text, and how a manager
// carries that upload through its states. The card tests build people in memory, turn them into
// cards and compare the text, the identity and the stored form. The upload tests use a fixture
// that writes three people to the address book; a manager is started with a recorder as its
// delegate, and the test waits for the recorder's outcome before it reads the states or the
// request the test server received. The address book and the shell's contacts are shared by the
// process, so the fixture puts both back when it ends.
device::AddressBookPerson personOf(uint32_t id, std::string last, std::string first,
                                   std::vector<device::AddressBookEntry> phones) {
    device::AddressBookPerson person;
    person.recordId = id;
    person.lastName = std::move(last);
    person.firstName = std::move(first);
    person.phones = std::move(phones);
    return person;
}

TEST(ContactCardTest, UploadTextOfATableOfCards) {
    struct Case {
        device::AddressBookPerson person;
        int64_t serial;
        const char* json;
    };
    // Phone numbers go up as digits alone: "+86 (138) 0000-0002" becomes 8613800000002, with the
    // country code kept, and "010 6" becomes 0106 with its leading zero. An address-book label is
    // sent untouched, while an empty one is replaced by the name of the field, here
    // "phone_number".
    device::AddressBookPerson full =
        personOf(7, "李", "娜", {{"_$!<Mobile>!$_", "+86 (138) 0000-0002"}, {"", "010 6"}});
    // The first address has no label and gets "email"; the second has a label but no address and
    // is left out, so one entry remains in the expected text.
    full.emails = {{"", "li@kelvor.test"}, {"work", ""}};
    // Unlike an empty email, an empty messenger entry stays in the list. An empty part drops just
    // its own key: the second entry has no im_info, and the third is sent with its label alone.
    full.ims = {{"", "QQ", "10002"}, {"x", "", "u"}, {"y", "", ""}};
    // The birthday goes up in milliseconds as a whole number, so the half second is kept:
    // 666489600.5 becomes 666489600500. A person without one is sent as 0, as the second case
    // shows.
    full.birthday = 666489600.5;
    device::AddressBookPerson quoted = personOf(8, "A\"B", "C\nD\\\x01", {});
    // The texts are compared whole, so the order of the keys and the serial number written as a
    // string are checked too, not just the values.
    const Case cases[] = {
        {full, 3,
         R"({"serial_number":"3","last_name":"李","first_name":"娜","phones":[{"phone_number":"8613800000002",)"
         R"("phone_label":"_$!<Mobile>!$_"},{"phone_number":"0106","phone_label":"phone_number"}],"emails":[{"email":)"
         R"("li@kelvor.test","email_label":"email"}],"ims":[{"im_info":"QQ","im_type":"10002","im_label":"IM"},)"
         R"({"im_type":"u","im_label":"x"},{"im_label":"y"}],"birthday":666489600500})"},
        {quoted, 0,
         R"({"serial_number":"0","last_name":"A\"B","first_name":"C\nD\\\u0001","phones":[],"emails":[],"ims":[],)"
         R"("birthday":0})"},
    };
    for (const auto& c : cases) {
        KNPersonCardObject card = KNPersonCardObject::personCardWithABRecord(c.person, false);
        card.serialNumber = c.serial;
        EXPECT_EQ(card.JSONStringForUpload(), c.json);
        // The same text must also parse, which shows that the hand-written escapes form valid JSON
        // and do not merely match the expected string.
        EXPECT_TRUE(base::Json::read(card.JSONStringForUpload()).has_value()) << c.json;
        EXPECT_TRUE(card.isNeedHeadUpdate);
    }
}

TEST(ContactCardTest, IdentityIsTheFirstPhoneText) {
    const auto card = [](std::string name, std::vector<device::AddressBookEntry> phones) {
        return KNPersonCardObject::personCardWithABRecord(personOf(1, std::move(name), "", std::move(phones)), true);
    };
    // Two cards are equal when their first phone texts are equal: the name, the label and the
    // second number differ here and do not count.
    EXPECT_EQ(card("李娜", {{"m", "138 0000"}}), card("王芳", {{"h", "138 0000"}, {"m", "1"}}));
    // The phone is compared as typed, not as the digits that are uploaded: "138 0000" and
    // "1380000" would go up as the same number but are two identities.
    EXPECT_FALSE(card("李娜", {{"m", "138 0000"}}) == card("李娜", {{"m", "1380000"}}));
    // Without a phone the identity is the empty text, so all such cards are equal whatever their
    // names, and a set keyed by card would keep one of them.
    EXPECT_EQ(card("a", {}), card("b", {}));
    EXPECT_EQ(card("a", {}).hash(), 0u);
    // The hash multiplies by 65599 for each character and adds its digit, with 0 for the dash:
    // "1-2" gives (1 * 65599 + 0) * 65599 + 2. In 32-bit unsigned arithmetic this wraps round to
    // 8261507. It must agree with equality, so it also works on the phone text as typed.
    EXPECT_EQ(card("a", {{"m", "1-2"}}).hash(), 1u * 65599u * 65599u + 2u);

    // A server entry: no first name, the whole name as last and full name.
    const auto entry = base::Json::read(
        R"({"user_name":"李娜","phone_number":"13800000002","profile_url":"p","user_urls":{"head_url":"h","flex_url":"f"}})");
    const auto fromServer = KNPersonCardObject::personCardWithDictionary(entry.value_or(base::Value()));
    EXPECT_EQ(fromServer.firstName, "");
    EXPECT_EQ(fromServer.fullName(), "李娜");
    EXPECT_EQ(fromServer.headURL, "h");
    EXPECT_EQ(fromServer.flexUrl, "f");
    EXPECT_EQ(fromServer.phoneNumbers[0].value, "13800000002");
    EXPECT_EQ(card("李", {}).fullName(), "李");
}

// Fills fields from both sources, the address book and the server, then sends the card through
// toValue and fromValue. The two head flags are not part of the stored form: isHeadUpdated is set
// before storing and still comes back false.
TEST(ContactCardTest, TheSnapshotFormRoundTrips) {
    device::AddressBookPerson person = personOf(42, "李", "娜", {{"m", "138"}});
    person.ims = {{"l", "QQ", "1"}};
    person.birthday = 12;
    KNPersonCardObject card = KNPersonCardObject::personCardWithABRecord(person, false);
    card.serialNumber = 5;
    card.headURL = "h";
    card.profilePageURL = "p";
    card.headImage = {1, 2, 3};
    card.isHeadUpdated = true;
    const auto back = KNPersonCardObject::fromValue(card.toValue());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->recordId, 42u);
    EXPECT_EQ(back->serialNumber, 5);
    EXPECT_EQ(back->IMInfos, card.IMInfos);
    EXPECT_EQ(back->birthday, 12);
    EXPECT_EQ(back->headImage, card.headImage);
    EXPECT_EQ(back->profilePageURL, "p");
    EXPECT_FALSE(back->isHeadUpdated);
    EXPECT_FALSE(back->isNeedHeadUpdate);
    // Equal upload texts cover the names, phones and emails, which are not compared one by one
    // above.
    EXPECT_EQ(back->JSONStringForUpload(), card.JSONStringForUpload());
    // A stored value that is not a dictionary gives no card instead of an empty one, so a caller
    // can tell damaged data from a card without content.
    EXPECT_FALSE(KNPersonCardObject::fromValue(base::Value("card")).has_value());
}

TEST(ContactCardTest, TheStandInDecodesTheScrambledUpload) {
    std::vector<KNPersonCardObject> cards;
    for (int i = 0; i < 3; ++i) {
        cards.push_back(KNPersonCardObject::personCardWithABRecord(
            personOf(1, "张", "三", {{"m", "1380000000" + std::to_string(i)}}), true));
        cards.back().serialNumber = i;
    }
    // Two independent readers check the scrambled text: the test server's decoder, which must find
    // three contacts, and the manager's own decryptString, which must give back exactly the plain
    // JSON built from the same cards.
    const auto full = KNAddressBookManager::prepareRequestString(cards);
    ASSERT_TRUE(full.has_value());
    const auto decoded = server::ContactApi::decodeUpload(*full);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ((*decoded)["contacts"].asArray().size(), 3u);
    EXPECT_EQ(KNAddressBookManager::decryptString(*full), KNAddressBookManager::requestJSON(cards, "", nullptr));

    const auto increase =
        server::ContactApi::decodeUpload(*KNAddressBookManager::prepareTheIncreaseABPersonsRequestString(cards));
    ASSERT_TRUE(increase.has_value());
    EXPECT_EQ((*increase)["part_count"].asString(), "1");
    EXPECT_EQ((*increase)["command"].asString(), "ok");
    // The serial number is what ties a reply to a card, so it must survive the scrambling in
    // order: the third contact still carries "2".
    EXPECT_EQ((*increase)["contacts"][2]["serial_number"].asString(), "2");

    const std::string half = full->substr(0, full->size() / 2);
    // Text that is no upload, and a real upload cut in half, must be refused as a whole and not
    // decoded to a shorter list of contacts.
    for (const std::string& broken : {std::string(), std::string("@@@@"), std::string("AAAA"), half}) {
        EXPECT_FALSE(server::ContactApi::decodeUpload(broken).has_value()) << broken;
    }
}

// Every report of a manager, as "state progress description".
class StateRecorder : public KNAdressBookMgrDelegate {
public:
    // The three lists grow together, so one index describes one report. The result is overwritten
    // by each report, and a reference taken into it holds just until the next one.
    void syncProgressOfAdressBookManager(KNAddressBookManager&, int state, float progress,
                                         const std::string& description, const KNAddressBookResult& result) override {
        states.push_back(state);
        descriptions.push_back(description);
        progresses.push_back(progress);
        last = result;
    }
    void successSendAddressBookInfo() override { outcomes.push_back("success"); }
    void failedSendAddressBookInfo() override { outcomes.push_back("failed"); }

    std::vector<int> states;
    std::vector<std::string> descriptions;
    std::vector<float> progresses;
    std::vector<std::string> outcomes;
    KNAddressBookResult last;
};

class AddressBookUploadTest : public apitest::ApiFixture {
protected:
    AddressBookUploadTest() {
        // The address book is reset before its file is set, so nothing set by an earlier test
        // stays. Of the three people, the first and third have numbers that belong to members; the
        // second is there to be left out of the match.
        device::AddressBook::reset();
        device::AddressBook::setFile(dir / "people.json");
        device::AddressBook::writePeople({personOf(1, "李", "娜", {{"mobile", "+86 138-0000-0002"}}),
                                          personOf(2, "路", "人", {{"mobile", "139 0000 0000"}}),
                                          personOf(3, "陈", "静", {{"", "13800000005"}})});
    }
    void SetUp() override {
        apitest::ApiFixture::SetUp();
        auto config = std::make_shared<KCConfig>();
        config->setDeviceModel("iPhone5,2");
        KCConfig::setGlobalConfig(config);
    }
    ~AddressBookUploadTest() override {
        device::AddressBook::reset();
        KSShellContacts::install(nullptr);
    }
    // The delegate is set before the start because setting it reports the current state at once.
    // That gives the leading 1 in the expected states; a later start on the same manager begins
    // with 2.
    std::shared_ptr<KNAddressBookManager> startedManager() {
        auto manager = KNAddressBookManager::create();
        manager->setDelegate(recorder);
        manager->startSendSyncRequest();
        return manager;
    }

    std::shared_ptr<StateRecorder> recorder = std::make_shared<StateRecorder>();
};

TEST_F(AddressBookUploadTest, TheBookIsReadUploadedAndMatched) {
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Authorized);
    const auto manager = startedManager();
    // A start under way is not taken again.
    manager->startSendSyncRequest();
    ASSERT_TRUE(runUntil([&] { return !recorder->outcomes.empty(); }));
    // Had the second start been taken, 2 would appear twice in this list.
    EXPECT_EQ(recorder->states, (std::vector<int>{1, 2, 3, 7}));
    EXPECT_EQ(recorder->descriptions, (std::vector<std::string>{"正在等待匹配...", "正在读取通讯录...",
                                                                "正在匹配通讯录...", "匹配通讯录完成"}));
    EXPECT_EQ(recorder->progresses.back(), 1.0f);
    EXPECT_EQ(recorder->outcomes, (std::vector<std::string>{"success"}));
    ASSERT_EQ(manager->personsLastReadFromAddressbook().size(), 3u);

    const auto sent = server.lastRequest("contact/getUpdatedList");
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->params.value("session_key"), session.sessionKey);
    EXPECT_FALSE(sent->params.has("head_url_switch"));
    const auto upload = server::ContactApi::decodeUpload(sent->params.value("data"));
    ASSERT_TRUE(upload.has_value());
    EXPECT_EQ((*upload)["mobile_type"].asString(), "iPhone5,2");
    EXPECT_EQ((*upload)["contacts"][0]["phones"][0]["phone_number"].asString(), "8613800000002");

    // The stand-in found 李娜 and 陈静 by their numbers, each under the contact's serial number.
    ASSERT_TRUE(recorder->last);
    const auto& updated = (*recorder->last)["updated_list"];
    ASSERT_EQ(updated.asArray().size(), 2u);
    EXPECT_EQ(updated[0]["user_id"].asInt64(), 200000002);
    // Serial numbers are positions in the book, counted from 0. The second person has number 1 and
    // no account, so the matches come back as "0" and "2".
    EXPECT_EQ(updated[0]["serial_number"].asString(), "0");
    EXPECT_EQ(updated[1]["serial_number"].asString(), "2");

    // A new delegate hears the state at once, with the stored reply.
    auto late = std::make_shared<StateRecorder>();
    manager->setDelegate(late);
    EXPECT_EQ(late->states, (std::vector<int>{7}));
    ASSERT_TRUE(late->last);
    // 李娜 is already a friend: only 陈静 is offered, and the count is of those offered.
    EXPECT_EQ((*late->last)["count"].asInt64(), 1);
    ASSERT_EQ((*late->last)["friend_list"].asArray().size(), 1u);
    EXPECT_EQ((*late->last)["friend_list"][0]["user_name"].asString(), "陈静");
}

TEST_F(AddressBookUploadTest, RefusalsAndFailuresEndInAStateThatStartsAgain) {
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::NotDetermined);
    device::AddressBook::setRequestAnswer(false);
    const auto manager = startedManager();
    ASSERT_TRUE(runUntil([&] { return !recorder->outcomes.empty(); }));
    EXPECT_EQ(recorder->states, (std::vector<int>{1, 2, 8}));
    EXPECT_EQ(recorder->outcomes, (std::vector<std::string>{"failed"}));
    EXPECT_FALSE(server.lastRequest("contact/getUpdatedList").has_value());

    // Once allowed, the refused manager starts again; a server error is state 8, a lost network 9.
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Authorized);
    struct Case {
        int code;
        int state;
    };
    // Each code fails one request. The lists are cleared before the new start, not after it,
    // because the start itself reports state 2.
    for (const Case& c : {Case{40171, 8}, Case{40002, 9}}) {
        server.failNext("contact/getUpdatedList", server::Fault::error(c.code));
        recorder->outcomes.clear();
        recorder->states.clear();
        manager->startSendSyncRequest();
        ASSERT_TRUE(runUntil([&] { return !recorder->outcomes.empty(); }));
        EXPECT_EQ(recorder->states, (std::vector<int>{2, 3, c.state}));
        EXPECT_EQ(recorder->outcomes, (std::vector<std::string>{"failed"}));
        // The result must hold no value before its error is read.
        ASSERT_FALSE(recorder->last);
        EXPECT_EQ(recorder->last.error().code(), c.code);
    }

    // Restricted access is refused by both checks.
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Restricted);
    EXPECT_FALSE(KNAddressBookManager::canAccessAdressBook());
    // The answer is checked without waiting, so the refusal has to arrive before accessAddressBook
    // returns.
    bool denied = false;
    KNAddressBookManager::accessAddressBook([] { ADD_FAILURE() << "granted"; }, [&denied] { denied = true; });
    EXPECT_TRUE(denied);
}

TEST_F(AddressBookUploadTest, AResetBeforeSendingSendsNothing) {
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Authorized);
    const auto manager = startedManager();
    // The reset comes straight after the start, before the queued work is drained below. If it did
    // not cancel that work, state 3 and a request would follow.
    manager->resetPersonCardManager();
    EXPECT_EQ(manager->syncState(), KNAddressBookManager::kStateWaiting);
    base::DispatchQueue::global().drain();
    settle();
    EXPECT_FALSE(server.lastRequest("contact/getUpdatedList").has_value());
    EXPECT_EQ(recorder->states, (std::vector<int>{1, 2, 1}));
}

TEST_F(AddressBookUploadTest, RegistrationUploadsThroughTheShellsContacts) {
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Authorized);
    FriendsModule::install();
    // An optional tells "not answered yet" from "answered with false". It is emptied before the
    // second upload, or the wait there would end at once on the first answer.
    std::optional<bool> uploaded;
    KSShellContacts::get()->uploadAddressBook([&uploaded](bool ok) { uploaded = ok; });
    ASSERT_TRUE(runUntil([&] { return uploaded.has_value(); }));
    EXPECT_TRUE(*uploaded);

    // A member still registering has no session: the upload goes to the unregistered form, with its heads.
    KCMainUser::sharedInstance()->setSessionKey("");
    uploaded.reset();
    KSShellContacts::get()->uploadAddressBook([&uploaded](bool ok) { uploaded = ok; });
    ASSERT_TRUE(runUntil([&] { return uploaded.has_value(); }));
    const auto unregistered = server.lastRequest("contact/getFriends4Unreg");
    ASSERT_TRUE(unregistered.has_value());
    EXPECT_EQ(unregistered->params.value("head_url_switch"), "31");
    EXPECT_EQ(unregistered->params.value("count"), "15");
    EXPECT_FALSE(unregistered->params.has("session_key"));
}

TEST_F(AddressBookUploadTest, SyncDatesBelongToTheMember) {
    auto request = std::make_shared<KCContactRequest>();
    auto calls = record(*request);
    request->needSync();
    waitFor(*calls);
    EXPECT_FALSE(server.lastRequest("contact/need2Synchronize")->params.has("date"));
    std::vector<int64_t> reminded;
    KCContactRequest::setSyncReminder([&reminded](int64_t result) { reminded.push_back(result); });
    // Handling the reply calls the reminder with the server's result and leaves a date behind: the
    // first request above had none to send, and the next one carries it.
    KCContactRequest::dealAfterSucceed(calls->reply, request->methodKey());
    EXPECT_EQ(reminded, (std::vector<int64_t>{1}));

    request = std::make_shared<KCContactRequest>();
    calls = record(*request);
    request->needSync();
    waitFor(*calls);
    EXPECT_EQ(server.lastRequest("contact/need2Synchronize")->params.value("date"), "1355097600000");

    // Another member on the device starts without a date.
    KCMainUser::sharedInstance()->setUserId(200000002);
    // The key is built from the current member's id, so after the switch it names an entry that
    // was not written.
    EXPECT_TRUE(
        base::UserDefaults::standardUserDefaults().objectForKey(KCContactRequest::userKey("syncDateValue")).isNull());
    // The reminder is static and its lambda refers to a local list, so it has to be removed before
    // that list goes out of scope.
    KCContactRequest::setSyncReminder(nullptr);
}

} // namespace
