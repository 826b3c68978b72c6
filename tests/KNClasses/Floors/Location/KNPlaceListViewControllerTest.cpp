// The one place-list screen under two names: each name makes the screen with its own kind, opens it by name
// with parameters, and recognises only screens of its kind.

#include "KNClasses/Floors/Location/KNPlaceListViewController.h"

#include "KNClasses/Floors/Location/KNPoiListModel.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerInitInfo.h"

#include "tests/support/RunLoopFixture.h"

#include <gtest/gtest.h>

namespace {

// Registers the same screen under two names and checks how each name makes, recognises and opens
// it. The kind here is a stub with no rows and no loading, which only records the parameters given
// to it. A screen is made from a name's class, then kindOf and isInstance are asked whether it
// carries the expected kind.
class TestKind : public KNPlaceListKind {
public:
    TestKind() : KNPlaceListKind(Look{.title = "地点"}) {}
    void initWithParams(const base::Value& params) { given = params; }

    std::shared_ptr<KNModel> makeModel() const override { return KNPoiListModel::create(); }
    void viewLoaded() override {}
    bool writeListQuery(KNModel&) override { return false; }
    bool refresh() override { return false; }
    bool loadsEndRefresh() const override { return false; }
    int rowCount(bool) const override { return 0; }
    ui::TableViewCellPtr cell(ui::TableView&, bool, size_t) override { return nullptr; }
    void selectInList(size_t) override {}
    void selectInResults(size_t) override {}
    void leave() override {}

    base::Value given;
};
// The two kinds behave alike and differ in type alone, so only the type can tell their screens
// apart.
class OneKind final : public TestKind {};
class OtherKind final : public TestKind {};

using KNPlaceListViewControllerTest = testsupport::RunLoopFixture;

TEST_F(KNPlaceListViewControllerTest, EachNameMakesAndRecognisesOnlyItsOwnKind) {
    // The second argument is the method that takes the parameters when the screen is opened by
    // name. Left out, as for the other name, no such initialiser is registered.
    const KNControllerClass one = KNPlaceListViewController::screenClass<OneKind>("One", &OneKind::initWithParams);
    const KNControllerClass other = KNPlaceListViewController::screenClass<OtherKind>("Other");

    const auto made = one.make();
    ASSERT_TRUE(made);
    // kindOf yields the kind when the screen carries that type and an empty result otherwise, so
    // it serves as a test as well as an access.
    EXPECT_TRUE(KNPlaceListViewController::kindOf<OneKind>(made));
    EXPECT_FALSE(KNPlaceListViewController::kindOf<OtherKind>(made));
    EXPECT_TRUE(one.isInstance(*made));
    EXPECT_FALSE(other.isInstance(*made)) << "the other name's screen is another class to its callers";
    EXPECT_FALSE(one.isInstance(*other.make()));

    // Opened by name: the parameters reach the kind before the screen is shown.
    const base::Value params(base::Dictionary{{"groupPoiCategoryType", base::Value(int64_t{2})}});
    // An initialiser takes a list of arguments, so the single dictionary is wrapped in an array;
    // the kind receives the dictionary itself, not the array.
    const auto opened = one.initialisers.at(std::string(KNControllerInitInfo::kInitWithParams))(base::Array{params});
    const auto kind = KNPlaceListViewController::kindOf<OneKind>(opened);
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->given, params);
    EXPECT_FALSE(other.initialisers.contains(std::string(KNControllerInitInfo::kInitWithParams)))
        << "a name without parameters opens only plainly";
}

} // namespace
