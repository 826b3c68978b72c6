// The name step: the weight limit of the name, the wait for the server's check, the position's school lookup
// and the address-book upload, and the next step chosen from their outcome.
#include "KNClasses/Accounts/KNInputRealNameRegisterViewController.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "tests/KNClasses/Accounts/RegisterFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using registertest::RegisterTest;

using registertest::kNewMember;
// Latitude and longitude in degrees. The step sends them as whole millionths, so 39.983 becomes
// "39983000" in the requests and parameters.
constexpr KNAccountsContacts::Coordinate kZhongguancun{39.983, 116.315};

// Holds back the answers of the position lookup and the address-book upload by storing their
// callbacks. A test then decides when each one ends and can put it before or after the name check,
// which is what the choice of the next step depends on.
class NameStepTest : public RegisterTest {
protected:
    // The handlers are in place before a screen is opened, because the screen asks for the
    // position, and with consent for the upload, as it opens.
    NameStepTest() {
        contacts->onLocate = [this](std::function<void(std::optional<KNAccountsContacts::Coordinate>)> done) {
            locating = std::move(done);
        };
        contacts->onUpload = [this](std::function<void(bool)> done) { uploading = std::move(done); };
    }
    void SetUp() override {
        RegisterTest::SetUp();
        signIn(kNewMember);
        showRoot();
    }
    std::shared_ptr<KNInputRealNameRegisterViewController> openNameStep(bool upload = false) {
        return open<KNInputRealNameRegisterViewController>(base::Value(base::Dictionary{
            {"phoneNumber", base::Value("13800000005")}, {"isUploadAddreebook", base::Value(upload)}}));
    }
    // Types a name the server accepts and taps "下一步"; the check's answer has arrived.
    void submitName(KNInputRealNameRegisterViewController& screen, const std::string& name = "陈静") {
        type(name);
        tap(*screen.nextButton());
        waitForRequests(1);
    }
    void locateAt(std::optional<KNAccountsContacts::Coordinate> where) {
        // Calling an empty `std::function` throws, so the test stops here if the screen never
        // asked for a position.
        ASSERT_TRUE(locating);
        locating(where);
        // Without a position no school request goes out, and waiting for one would not end as
        // expected.
        if (where) {
            waitForRequests(1);
        }
        settle();
    }

    std::function<void(std::optional<KNAccountsContacts::Coordinate>)> locating;
    std::function<void(bool)> uploading;
};

TEST_F(NameStepTest, NameWeightCountsNonZeroUtf16Bytes) {
    // The letters are U+0061 to U+0063, each with a zero high byte, so each weighs 1.
    EXPECT_EQ(KNInputRealNameRegisterViewController::nameWeight(u"abc"), 3u);
    // U+9648 and U+9759 have no zero byte, so each weighs 2.
    EXPECT_EQ(KNInputRealNameRegisterViewController::nameWeight(u"陈静"), 4u);
    // U+4E00 has a zero low byte, U+0100 a non-zero high byte.
    EXPECT_EQ(KNInputRealNameRegisterViewController::nameWeight(u"\u4e00\u0101"), 3u);
}

TEST_F(NameStepTest, TypingStopsAtWeightTwelveAndRefusesAPasteWhole) {
    auto screen = openNameStep();
    EXPECT_TRUE(screen->realName()->isFirstResponder());
    EXPECT_TRUE(screen->navBar()->backButton()->isHidden());
    writePicture(*window, "register_name_step");

    // Twelve letters weigh exactly 12, which is still allowed. The "m" would make 13 and is
    // refused, leaving the text as it was.
    type("abcdefghijkl");
    EXPECT_TRUE(screen->nextButton()->isEnabled());
    type("m");
    EXPECT_EQ(screen->realName()->text(), "abcdefghijkl");
    backspace(12);
    EXPECT_FALSE(screen->nextButton()->isEnabled());

    // These six characters weigh 2 each and reach 12, so the seventh would make 14.
    type("欧阳诸葛司马");
    type("懿");
    EXPECT_EQ(screen->realName()->text(), "欧阳诸葛司马");
    backspace(6);
    EXPECT_EQ(screen->realName()->text(), "");
    // The paste weighs 14 in one change. It is refused as a whole and not cut to the first six
    // characters.
    paste("欧阳诸葛司马懿");
    EXPECT_EQ(screen->realName()->text(), "");
    EXPECT_FALSE(screen->nextButton()->isEnabled());
}

TEST_F(NameStepTest, WaitsForTheSchoolLookupThenPicksFromTheNearbySchools) {
    auto screen = openNameStep();
    submitName(*screen);
    EXPECT_EQ(sent("register/validateName", "name"), "陈静");
    // The name check goes out without the session key even though the member is signed in.
    EXPECT_FALSE(sent("register/validateName", "session_key").has_value());
    // The name is accepted but the position has not been answered, so the screen waits and locks
    // the field so that the checked name cannot change.
    EXPECT_TRUE(screen->isWaitingToMove());
    EXPECT_FALSE(screen->realName()->isEnabled());
    EXPECT_TRUE(opened.empty());

    locateAt(kZhongguancun);
    EXPECT_EQ(sent("place/getNearBySchools", "lat_gps"), "39983000");
    EXPECT_EQ(sent("place/getNearBySchools", "lon_gps"), "116315000");
    ASSERT_EQ(opened.size(), 1u);
    // The stored step and the opened route have to agree, since a later launch finds its screen
    // from the stored number.
    EXPECT_EQ(KNSettingManager::userRegisterStep(), 3);
    EXPECT_EQ(opened[0].route, "KNSelectSchoolRegisterViewController");
    const base::Value& params = opened[0].params;
    EXPECT_EQ(params["phoneNumber"].asString(), std::optional<std::string_view>("13800000005"));
    EXPECT_EQ(params["realName"].asString(), std::optional<std::string_view>("陈静"));
    EXPECT_EQ(params["lat"].asString(), std::optional<std::string_view>("39983000"));
    const auto schools = KNRegisterStepViewController::schoolsOfValue(params["schools"]);
    ASSERT_FALSE(schools.empty());
    EXPECT_EQ(schools.front(), KCSchoolBaseInfo("5001", "北京市中关村第一小学"));
    EXPECT_FALSE(screen->isWaitingToMove());
}

TEST_F(NameStepTest, NextStepFollowsWhatTheLookupFound) {
    struct Case {
        const char* name;
        std::optional<KNAccountsContacts::Coordinate> where;
        bool freshman;
        int64_t step;
        std::vector<std::string> keys;
    };
    // No position leads to the school search, step 4. A position with no school nearby still leads
    // to the pick list, step 3, with an empty "schools" entry. A freshman goes to step 6 without
    // that entry, although this position does have schools.
    const Case cases[] = {
        {"no position: school search", std::nullopt, false, 4, {"phoneNumber", "realName"}},
        {"no school near: empty pick list",
         KNAccountsContacts::Coordinate{10, 10},
         false,
         3,
         {"phoneNumber", "realName", "schools", "lat", "lon"}},
        {"freshman", kZhongguancun, true, 6, {"phoneNumber", "realName", "lat", "lon"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens a new screen, so the routes of the previous one are dropped to let the
        // count of 1 hold again.
        opened.clear();
        KNSettingManager::setUserRegisterIsFreshman(c.freshman);
        auto screen = openNameStep();
        // The lookup ends before the name is checked: the move follows the check at once.
        locateAt(c.where);
        EXPECT_TRUE(screen->hasGotSchools());
        submitName(*screen);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(KNSettingManager::userRegisterStep(), c.step);
        std::vector<std::string> keys;
        for (const auto& [key, value] : opened[0].params.asDictionary()) {
            keys.push_back(key);
        }
        // Both key lists are sorted, so the comparison does not depend on the dictionary's order.
        std::sort(keys.begin(), keys.end());
        std::vector<std::string> expected = c.keys;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(keys, expected);
        if (c.step == 3) {
            EXPECT_TRUE(opened[0].params["schools"].asArray().empty());
        }
    }
}

TEST_F(NameStepTest, AgreedUploadIsWaitedForAndAFailedOneStillEndsIt) {
    auto screen = openNameStep(true);
    // With the lookup finished and the name checked, the upload is the one thing still holding the
    // screen back.
    locateAt(std::nullopt);
    submitName(*screen);
    EXPECT_TRUE(screen->isWaitingToMove());
    EXPECT_TRUE(opened.empty());
    ASSERT_TRUE(uploading);
    // False reports a failed upload. The move still follows, to step 4 because there was no
    // position.
    uploading(false);
    settle();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(KNSettingManager::userRegisterStep(), 4);
}

TEST_F(NameStepTest, RefusedNameShowsTheServerTextAndLetsTheMemberRetry) {
    auto screen = openNameStep();
    // The lookup is finished first, so the refused name is the one reason why no screen opens.
    locateAt(std::nullopt);
    submitName(*screen, "abc");
    ASSERT_EQ(alertTitles().size(), 1u);
    EXPECT_FALSE(alertTitles()[0].empty());
    EXPECT_TRUE(screen->realName()->isEnabled());
    EXPECT_TRUE(screen->nextButton()->isEnabled());
    EXPECT_FALSE(screen->isWaitingToMove());
    EXPECT_TRUE(opened.empty());
}

TEST_F(NameStepTest, WithoutParametersTheStoredRegistrationIsUsed) {
    KNSettingManager::setRegistedMobilePhoneNum("13800000005");
    KNSettingManager::setUserAllowUploadAddress(true);
    auto screen = open<KNInputRealNameRegisterViewController>();
    EXPECT_EQ(screen->phoneNum(), "13800000005");
    EXPECT_TRUE(screen->isUploadAddreebook());
    // The upload was requested as soon as the screen opened, from the stored consent, before a
    // name was typed.
    EXPECT_TRUE(uploading);
}

} // namespace
