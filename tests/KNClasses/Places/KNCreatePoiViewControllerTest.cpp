// Creating a place: what the form sends to "place/addPoi" (escaped address, name as typed, the category's
// text), the created place handed on, the send button's rule, the length limit, giving up, a failure, and the
// full-screen category list.

#include "KNClasses/Places/KNCreatePoiViewController.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Places/KNPoiTypeListViewController.h"
#include "KNClasses/Places/PlacesRoutes.h"

#include "tests/KNClasses/Places/PlacesFixture.h"

#include <gtest/gtest.h>

namespace {

using placestest::kLatitude;
using placestest::kLongitude;

// Plays the screen that opened the form. It keeps the handed-over places in order, so a test can
// check what arrived, how often, and that nothing came after a refusal or failure.
class Receiver final : public createPOIViewDelegate {
public:
    void enterPublisherView(const base::Value& place) override { places.push_back(place); }
    std::vector<base::Value> places;
};

class KNCreatePoiTest : public placestest::PlacesTest {
protected:
    // Goes through the route instead of making the form directly, so the position, the optional
    // name and the delegate arrive the way a real opener passes them. Without a name the form
    // starts empty and its send button is off.
    std::shared_ptr<KNCreatePoiViewController> open(std::optional<std::string> name = std::nullopt) {
        PlacesRoutes::CreatePlace place{base::Dictionary{{"lon_gps", base::Value(kLongitude)},
                                                         {"lat_gps", base::Value(kLatitude)},
                                                         {"d", base::Value(int64_t{0})}},
                                        std::move(name)};
        auto form =
            std::dynamic_pointer_cast<KNCreatePoiViewController>(PlacesRoutes::makeCreatePlace(place, receiver));
        present(form);
        return form;
    }
    bool sendEnabled(const KNCreatePoiViewController& form) const {
        return form.accessoryBar()->rightButton()->isEnabled();
    }
    // Calls the bar's delegate method itself, so a disabled button would not hold the send back;
    // tests that care about the button ask sendEnabled() first. It settles before returning, so
    // callers can look at the requests and the receiver right away.
    void send(KNCreatePoiViewController& form) {
        form.publisherAccessoryBarRightButtonClick(*form.accessoryBar(), nullptr);
        settle();
    }
    // Types into the name field as the keyboard does: the delegate is asked, then the text changes.
    void typeName(KNCreatePoiViewController& form, const std::string& text) {
        const auto& field = form.poiNameField();
        // The range counts UTF-16 units and spans the whole old text, so the new text replaces it
        // instead of being added. For "图书馆" that is 3 units, while its UTF-8 size of 9 would reach
        // past the end.
        const size_t length = base::text::utf16Length(field->text());
        if (form.shouldChangeCharactersInRange(*field, {0, length}, text)) {
            field->setText(text);
        }
    }

    // Held by the fixture, so the places can still be read once the form has closed.
    std::shared_ptr<Receiver> receiver = std::make_shared<Receiver>();
};

TEST(KNCreatePoiRules, EscapingAndTheCreatedPlace) {
    struct Case {
        const char* text;
        const char* sent;
    };
    // The second case also guards the order of replacing: if "&" were handled after the quotes,
    // the "&quot;" just written would turn into "&amp;quot;". Text without any of the five
    // characters passes unchanged, and empty text stays empty.
    for (const Case& c : {Case{"A&B", "A&amp;B"}, Case{"\"x\" <y> 'z'", "&quot;x&quot; &lt;y&gt; &#39;z&#39;"},
                          Case{"北京大学", "北京大学"}, Case{"", ""}}) {
        EXPECT_EQ(KNCreatePoiViewController::poiNamepreParseER(c.text), c.sent) << c.text;
    }

    // The two fields differ on purpose, name raw and address escaped, so the result shows which of
    // them was copied.
    const base::Dictionary sent{{"name", base::Value("A&B")}, {"address", base::Value("A&amp;B")}};
    // "poi_address" and "lat" inside "base_info" are decoys. The address has to come from what was
    // sent, and the coordinates from "lat_gps" and "lon_gps" beside the record, not from the 1
    // within it.
    const base::Value reply(
        base::Dictionary{{"base_info", base::Value(base::Dictionary{{"pid", base::Value("9000001")},
                                                                    {"poi_address", base::Value("ignored")},
                                                                    {"lat", base::Value(int64_t{1})}})},
                         {"lat_gps", base::Value(kLatitude)},
                         {"lon_gps", base::Value(kLongitude)}});
    const base::Value place(KNCreatePoiViewController::createdPlace(reply, sent));
    EXPECT_EQ(place.find("place_id").asString(), "9000001");
    // The sent name does not fill the gap: a name missing from the reply leaves the key out
    // altogether.
    EXPECT_FALSE(place.contains("place_name")) << "the reply's record has no poi_name";
    EXPECT_EQ(place.find("address").asString(), "A&amp;B");
    EXPECT_EQ(place.find("gps_latitude").asInt64(), kLatitude);
    EXPECT_EQ(place.find("gps_longitude").asInt64(), kLongitude);

    // With an empty reply not even the sent address is copied, so an empty dictionary tells that
    // no place was created.
    const base::Value bare(KNCreatePoiViewController::createdPlace(base::Value(base::Dictionary{}), sent));
    EXPECT_TRUE(bare.asDictionary().empty());
}

TEST_F(KNCreatePoiTest, APlaceIsSentEscapedWithItsCategoryTextAndHandedToTheOpener) {
    const auto form = open("A&B");
    EXPECT_TRUE(sendEnabled(*form)) << "a prefilled name may be sent at once";
    EXPECT_EQ(form->poiTypeField()->text(), "选择地点分类");
    form->poiAddressField()->setText("A&B");
    // Row 1 of component 0, told to the form as the picker would; the field's text follows at
    // once.
    form->didSelectRow(*form->pickTypeView(), 1, 0);
    EXPECT_EQ(form->poiTypeField()->text(), "私人地点(家/床/宿舍等)");
    form->showPickTypeView();
    // The picker's bottom edge meets the view's and the toolbar rests directly on the picker. Both
    // are read before the clock moves; the second that follows is for the picture.
    EXPECT_EQ(form->pickTypeView()->frame().maxY(), form->view()->bounds().height());
    EXPECT_EQ(form->toolBar()->frame().maxY(), form->pickTypeView()->frame().y());
    advanceBy(1.0);
    writePicture(*KSAppDelegate::sharedInstance()->window(), "KNCreatePoiViewController");
    form->toolbarAction();
    advanceBy(1.0);
    EXPECT_GE(form->toolBar()->frame().y(), form->view()->bounds().height()) << "the picker leaves below the view";

    send(*form);
    // Same input, two treatments: the name travels as typed and only the address is escaped.
    EXPECT_EQ(sent("place/addPoi", "name"), "A&B");
    EXPECT_EQ(sent("place/addPoi", "address"), "A&amp;B");
    EXPECT_EQ(sent("place/addPoi", "type"), "私人地点(家/床/宿舍等)");
    // The values given when the form was opened go back unchanged, compared here as text.
    EXPECT_EQ(sent("place/addPoi", "d"), "0");
    EXPECT_EQ(sent("place/addPoi", "lat_gps"), std::to_string(kLatitude));
    EXPECT_EQ(sent("place/addPoi", "lon_gps"), std::to_string(kLongitude));

    ASSERT_EQ(receiver->places.size(), 1u);
    const base::Value& place = receiver->places.front();
    // The new id is not known beforehand, so the test only asks that there is one.
    EXPECT_FALSE(place.find("place_id").asString().value_or("").empty());
    EXPECT_EQ(place.find("place_name").asString(), "A&B");
    EXPECT_EQ(place.find("address").asString(), "A&amp;B");
    EXPECT_EQ(place.find("gps_latitude").asInt64(), kLatitude);
    EXPECT_NE(topModal(), form) << "the form closes before the opener hears of the place";
}

TEST_F(KNCreatePoiTest, ThePromptRowSendsNoCategory) {
    const auto form = open("图书馆");
    // A real category is chosen first, so this proves that returning to row 0 drops the earlier
    // choice, not merely that an untouched picker sends nothing.
    form->didSelectRow(*form->pickTypeView(), 4, 0);
    form->didSelectRow(*form->pickTypeView(), 0, 0);
    EXPECT_EQ(form->poiTypeField()->text(), "选择地点分类");
    send(*form);
    ASSERT_EQ(callsOf("place/addPoi"), 1u);
    // std::nullopt means the key is absent from the request, which is different from sending it
    // empty. The untouched address is left out in the same way.
    EXPECT_EQ(sent("place/addPoi", "type"), std::nullopt);
    EXPECT_EQ(sent("place/addPoi", "address"), std::nullopt);
}

TEST_F(KNCreatePoiTest, TheSendButtonFollowsTheNameAndTheClearButtons) {
    const auto form = open();
    EXPECT_FALSE(sendEnabled(*form));
    // Spaces and line breaks do not count as a name, but they are allowed around one, as the next
    // name shows.
    typeName(*form, "  \n ");
    EXPECT_FALSE(sendEnabled(*form)) << "blanks only";
    typeName(*form, " 图书馆 ");
    EXPECT_TRUE(sendEnabled(*form));
    form->textFieldShouldClear(*form->poiAddressField());
    EXPECT_FALSE(sendEnabled(*form)) << "clearing the address disables sending until the name changes";
    typeName(*form, " 图书馆");
    EXPECT_TRUE(sendEnabled(*form));
    EXPECT_FALSE(form->textFieldShouldBeginEditing(*form->poiTypeField())) << "the category comes from the picker";
}

// The limit is inclusive. The name stays at exactly 128 in both sends, so the address alone
// decides: 129 is refused with one message and no request, 128 goes out.
TEST_F(KNCreatePoiTest, NamesAndAddressesLongerThan128AreRefused) {
    const auto form = open(std::string(128, 'n'));
    form->poiAddressField()->setText(std::string(129, 'a'));
    send(*form);
    EXPECT_EQ(callsOf("place/addPoi"), 0u);
    ASSERT_EQ(shown->headsUps().size(), 1u);

    form->poiAddressField()->setText(std::string(128, 'a'));
    send(*form);
    EXPECT_EQ(callsOf("place/addPoi"), 1u);
    EXPECT_EQ(sent("place/addPoi", "name"), std::string(128, 'n'));
}

TEST_F(KNCreatePoiTest, BackClosesAnEmptyFormAtOnceAndAsksOtherwise) {
    auto form = open();
    form->publisherAccessoryBarLeftButtonClick(*form->accessoryBar());
    // Lets the closing finish before the modal stack is looked at.
    advanceBy(1.0);
    EXPECT_EQ(form->alertView(), nullptr);
    EXPECT_NE(topModal(), form);

    form = open("图书馆");
    form->publisherAccessoryBarLeftButtonClick(*form->accessoryBar());
    ASSERT_NE(form->alertView(), nullptr);
    EXPECT_EQ(topModal(), form);
    // Index 1 is the confirming button; until it is pressed the form stays on top with its alert.
    form->alertView()->dismissWithClickedButtonIndex(1, false); // 确定
    advanceBy(1.0);
    EXPECT_NE(topModal(), form);
    EXPECT_TRUE(receiver->places.empty());
}

TEST_F(KNCreatePoiTest, AFailureIsShownAndTheFormCloses) {
    const auto form = open("图书馆");
    // Only the next call fails, so the fault has to be set before send().
    server.failNext("place/addPoi", server::Fault::error(6, "网络不给力"));
    send(*form);
    // The alert outlives the form on screen: the form is already off the modal stack while its
    // alert still shows, and the test's own pointer keeps both reachable.
    ASSERT_NE(form->alertView(), nullptr);
    EXPECT_TRUE(form->alertView()->isShown());
    EXPECT_NE(topModal(), form);
    EXPECT_TRUE(receiver->places.empty());
    EXPECT_TRUE(sendEnabled(*form));
}

TEST_F(KNCreatePoiTest, AFormWithoutPlaceInformationSendsNothing) {
    // Made directly because open() always supplies a position. The name is valid, so the missing
    // place information is the only thing that can stop the request.
    auto form = KNBaseViewController::make<KNCreatePoiViewController>();
    form->initWithPoiInfoDic(std::nullopt, "图书馆");
    present(form);
    send(*form);
    EXPECT_EQ(callsOf("place/addPoi"), 0u);
}

class TypeReceiver final : public KNPoiTypeListDelegate {
public:
    // Keeps code and name together, since the list must report a matching pair.
    void didSelectedType(int32_t code, const std::string& name) override { chosen.emplace_back(code, name); }
    std::vector<std::pair<int32_t, std::string>> chosen;
};

TEST_F(KNCreatePoiTest, TheCategoryListGivesTheRowAsCodeAndCloses) {
    auto host = KNBaseViewController::make<KNCreatePoiViewController>();
    host->initWithPoiInfoDic(base::Dictionary{});
    present(host);
    auto types = std::make_shared<TypeReceiver>();
    auto list = KNBaseViewController::make<KNPoiTypeListViewController>();
    list->setDelegate(types);
    ASSERT_TRUE(host->presentModalViewController(list, false));
    runUntilIdle();
    EXPECT_EQ(list->numberOfRowsInSection(*list->tableView(), 0), 5);
    // The row index itself is the code, so row 3 must come back as 3 with that row's text.
    list->didSelectRowAtIndexPath(*list->tableView(), ui::IndexPath::forRow(3, 0));
    advanceBy(1.0);
    ASSERT_EQ(types->chosen.size(), 1u);
    EXPECT_EQ(types->chosen.front(), std::make_pair(3, std::string("真实固定的公共场所")));
    EXPECT_EQ(host->presentedViewController(), nullptr);

    // The same list is shown a second time with its delegate still set; the count staying at 1
    // therefore means that going back reported nothing.
    ASSERT_TRUE(host->presentModalViewController(list, false));
    runUntilIdle();
    list->publisherAccessoryBarLeftButtonClick(*list->accessoryBar());
    advanceBy(1.0);
    EXPECT_EQ(types->chosen.size(), 1u) << "back chooses nothing";
    EXPECT_EQ(host->presentedViewController(), nullptr);
}

} // namespace
