// The people-tag editor over a photo: the friend rows with the member first, naming a friend at a tapped spot,
// bubbles kept inside the photo at every zoom, the photo's own tags, "photos/addTags" for a photo already on the
// server, the viewer's tag count that opens the editor, and the photo editor's tag button.

#include "tests/KNClasses/Floors/Publisher/PublisherFixture.h"
#include "tests/KNClasses/Publishing/PhotoViewerFixture.h"

#include "KNClasses/Floors/ImageEditing/ALAssetImage.h"
#include "KNClasses/Floors/ImageEditing/KNImageEditTagging.h"
#include "KNClasses/Floors/ImageEditing/KNImageEditViewController.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Photos/KNPhotoTagging.h"
#include "KNClasses/Photos/KNTagViewController.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewController.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/Json.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/ui/Application.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using publishtest::kXiaoming;
using publishtest::PublisherTest;

// 李娜 is a friend and also the owner of the server photo, so the owner sent with "photos/addTags"
// differs from the signed-in member.
constexpr int64_t kTagLina = 200000002;
constexpr int64_t kTagWei = 200000003;

base::Value tagFriend(int64_t uid, std::string_view name) {
    return base::Value(base::Dictionary{{"user_id", base::Value(uid)}, {"user_name", base::Value(name)}});
}

// Both positions are thousandths of the photo's size, not points: 500, 500 is halfway across and
// halfway down, whatever size the photo is shown at.
base::Value tagOf(int64_t uid, std::string_view name, int64_t left, int64_t top) {
    return base::Value(base::Dictionary{{"target_id", base::Value(uid)},
                                        {"target_name", base::Value(name)},
                                        {"center_left_to_photo", base::Value(left)},
                                        {"center_top_to_photo", base::Value(top)}});
}

gfx::ImagePtr tagPhoto(int width, int height) {
    // Four bytes per pixel, all the same grey; the tests depend on the picture's proportions and
    // not on its content.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0x80);
    return gfx::Image::fromPixels(pixels, width, height, static_cast<size_t>(width) * 4, gfx::PixelLayout::RgbxOpaque);
}

// 李娜's photo in her album, with 王小明 tagged on it already.
base::Value tagLinaPhoto() {
    // The list holds two tags while its count says 1. The second has target id 0, so it names no
    // person; the tests expect no bubble for it, though it stays in the photo's tag list.
    return base::Value(base::Dictionary{
        {"id", base::Value(int64_t{6100000001})},
        {"user_id", base::Value(kTagLina)},
        {"album_id", base::Value(int64_t{8200000000201})},
        {"caption", base::Value("湖边")},
        {"photo_tag_list",
         base::Value(base::Dictionary{{"count", base::Value(int64_t{1})},
                                      {"tag_list", base::Value(base::Array{tagOf(kXiaoming, "王小明", 250, 150),
                                                                           tagOf(0, "无名", 100, 100)})}})}});
}

// Reads the rows as currently filtered, in their order. A row without a name gives an empty
// string, so it still shows up in the comparison.
std::vector<std::string> tagRowNames(const KNTagFriendModel& model) {
    std::vector<std::string> names;
    for (const base::Value& row : model.searchData()) {
        names.emplace_back(row.find("user_name").asString().value_or(""));
    }
    return names;
}

// Keeps each list the editor hands back, so a test can check both how often the editor finished
// and with which tags.
struct TagFinished final : KNTagViewControllerDelegate {
    void tagViewControllerDidFinishTagFriend(const base::Array& tags) override { finished.push_back(tags); }
    std::vector<base::Array> finished;
};

// Fixture for an editor with two cached friends and the member's own name. Tests open an editor
// through show(), either over 李娜's server photo or over a local one, place tags with tagAt(), and
// leave by the back button. What comes out is checked in two places: the recorded delegate lists
// and the calls that reached the test server.
class TagEditorTest : public PublisherTest {
protected:
    void SetUp() override {
        PublisherTest::SetUp();
        // The member's own row at the top of the list takes its name from here.
        KCMainUser::sharedInstance()->setUserName(std::string("王小明"));
        KCDataPersistenceAssistant::saveFriendList(
            base::Value(base::Array{tagFriend(kTagLina, "李娜"), tagFriend(kTagWei, "张伟")}));
        // The stamp makes the cached list count as fresh, so the model answers from it and does
        // not ask the server.
        KCDataPersistenceAssistant::saveFriendsListUpdateTimestamp(
            base::Value(base::Date::now().timeIntervalSince1970()));
    }
    // The editor pushed on a navigation controller of the delegate's modal stack, its rows loaded.
    std::shared_ptr<KNTagViewController> show(const std::shared_ptr<KNTagViewController>& editor) {
        // The delegate is set before the editor appears, so finishing at any later moment is
        // recorded.
        editor->setDelegate(finished);
        auto navigation = KNNavigationController::create(editor);
        navigation->setNavigationBarHidden(true, false);
        KSAppDelegate::sharedInstance()->presentModelViewController(navigation, KSModalViewStack::kNone);
        settle();
        // The friend rows arrive some time after the editor is shown. Waiting for them here lets
        // tests choose a row at once, and a list that stays empty fails at this line.
        EXPECT_TRUE(runUntil([&] { return !editor->friendModel()->searchData().empty(); }));
        settle();
        return editor;
    }
    std::shared_ptr<KNTagViewController> openOnServerPhoto(gfx::ImagePtr image = tagPhoto(640, 480)) {
        auto editor = KNBaseViewController::make<KNTagViewController>();
        // Giving a photo item marks the picture as already on the server. The overload taking a
        // tag array, used in other tests, is for a photo not yet uploaded.
        editor->initWithImage(std::move(image), KNPhotoItem(tagLinaPhoto()), 0);
        return show(editor);
    }
    // Taps the photo at a point of the photo view and chooses the row of that name.
    void tagAt(KNTagViewController& editor, gfx::Point inPhoto, std::string_view name) {
        // The editor expects the tap in the coordinates of the view that holds the photo, so the
        // point is converted from the photo view first.
        editor.tapAtContentPoint(editor.imageView()->convertPointTo(inPhoto, editor.imageView()->superview().get()));
        // A failed assertion leaves only this helper; the calling test carries on.
        ASSERT_TRUE(editor.isNaming());
        advanceBy(1);
        // Nothing has been typed, so these are the unfiltered rows, and the index found here is
        // also the table row.
        const base::Array& rows = editor.friendModel()->searchData();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].find("user_name").asString() == name) {
                editor.didSelectRowAtIndexPath(*editor.tableView(), ui::IndexPath::forRow(static_cast<int>(i), 0));
                // The photo scrolls back under the finger before the next tap.
                advanceBy(1);
                settle();
                return;
            }
        }
        // Reached only when no row has the name, so a misspelt name fails the test instead of
        // silently placing no tag.
        ADD_FAILURE() << "no row " << name;
    }

    std::shared_ptr<TagFinished> finished = std::make_shared<TagFinished>();
};

TEST_F(TagEditorTest, TheRowsPutTheMemberFirstAndTypingFiltersThem) {
    const auto editor = openOnServerPhoto();
    const KNTagFriendModel& model = *editor->friendModel();
    // The friends in the model's name order, the member before them.
    const std::vector<std::string> all = tagRowNames(model);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], "王小明");
    // The friends are compared as a set because this test only fixes the member's place; the order
    // of the others belongs to the model.
    EXPECT_EQ(std::set<std::string>(all.begin() + 1, all.end()), (std::set<std::string>{"李娜", "张伟"}));
    // The fresh cache answered: nothing went to the server.
    EXPECT_EQ(callsOf("friends/getFriends"), 0u);

    // Opens the name field, so the typing below happens while a spot is being named.
    editor->tapAtContentPoint(editor->imageView()->frame().center());
    editor->textView()->setText("zzz");
    // The text is set from code, so the change is reported by hand. "zzz" matches nobody, "张"
    // leaves 张伟, and an empty text brings all rows back in their first order.
    editor->textChanged();
    EXPECT_TRUE(tagRowNames(model).empty());
    EXPECT_EQ(editor->tableView()->numberOfRowsInSection(0), 0);
    editor->textView()->setText("张");
    editor->textChanged();
    EXPECT_EQ(tagRowNames(model), (std::vector<std::string>{"张伟"}));
    editor->textView()->setText("");
    editor->textChanged();
    EXPECT_EQ(tagRowNames(model), all);
}

TEST_F(TagEditorTest, WithoutFriendsTheMemberStillHasHisOwnRow) {
    // Overwrites the friends saved in SetUp. The server's answer is emptied as well, so a model
    // that asks it because of the empty cache still finds nobody.
    KCDataPersistenceAssistant::saveFriendList(base::Value(base::Array()));
    server.failNext("friends/getFriends", server::Fault::body(R"({"friend_list":[]})"));
    auto editor = KNBaseViewController::make<KNTagViewController>();
    editor->initWithImage(tagPhoto(320, 240), base::Array());
    show(editor);
    EXPECT_EQ(tagRowNames(*editor->friendModel()), (std::vector<std::string>{"王小明"}));
}

TEST_F(TagEditorTest, TheNameFieldPointsAtTheTapAndTapsOffThePhotoDoNothing) {
    const auto editor = openOnServerPhoto();
    const gfx::Rect photo = editor->imageView()->frame();
    const double width = editor->view()->bounds().width();
    // A 640 by 480 picture fitted to a width of 320 is 240 high, centred vertically with empty
    // bands above and below.
    ASSERT_EQ(photo, gfx::Rect(0, (editor->view()->bounds().height() - 240) / 2, 320, 240));

    // Above the short photo: nothing.
    editor->tapAtContentPoint(gfx::Point(100, photo.y() - 20));
    EXPECT_FALSE(editor->isNaming());
    EXPECT_TRUE(editor->tip()->isHidden());

    // The field starts at the tap unless its 210 points would pass the right edge. In a view 320
    // wide a tap at 300 moves it to 320 - 210 = 110, and the triangle stands at 300 - 110 = 190
    // inside it. For the tap at 100 the field starts right there, and the triangle keeps 9 points
    // from the field's left end instead of 0.
    struct Case {
        double tapX;
        double fieldX;
        double triangle;
    };
    for (const Case& c : {Case{100, 100, 9}, Case{300, width - 210, 300 - (width - 210)}}) {
        SCOPED_TRACE(c.tapX);
        editor->tapAtContentPoint(gfx::Point(c.tapX, photo.y() + 100));
        ASSERT_TRUE(editor->isNaming());
        EXPECT_FALSE(editor->tableView()->isHidden());
        EXPECT_EQ(editor->textView()->frame(), gfx::Rect(c.fieldX, 40, 210, 42));
        // The table hangs directly under the field with the same left edge and width: 40 + 42 =
        // 82.
        EXPECT_EQ(editor->tableView()->frame(), gfx::Rect(c.fieldX, 82, 210, 96));
        EXPECT_DOUBLE_EQ(editor->textView()->triangleCenterX(), c.triangle);
        // Any tap while naming cancels it.
        editor->tapAtContentPoint(gfx::Point(c.tapX, photo.y() + 100));
        EXPECT_FALSE(editor->isNaming());
        EXPECT_TRUE(editor->tableView()->isHidden());
    }
}

TEST_F(TagEditorTest, BubblesStayInsideThePhotoAtEveryZoom) {
    const auto editor = openOnServerPhoto();
    struct Case {
        double x, y;
        gfx::Rect frame;
    };
    // The photo view is 320 x 240.
    for (const Case& c : {Case{100, 50, gfx::Rect(100, 50, 90, 45)}, Case{300, 230, gfx::Rect(230, 195, 90, 45)},
                          Case{-30, -5, gfx::Rect(0, 0, 90, 45)}}) {
        // A bubble is 90 by 45, so its corner can go no further than 320 - 90 = 230 and 240 - 45 =
        // 195. The point 300, 230 is pulled back to that corner, and negative values become 0.
        EXPECT_EQ(editor->calculateTagFrameWithX(c.x, c.y), c.frame) << c.x << "," << c.y;
    }
    // The tag's spot is the middle of the bubble's top edge: (100 + 45) / 320 gives 453.125
    // thousandths, cut to 453, and 60 / 240 gives 250.
    EXPECT_EQ(editor->calculateNewTagPositionWithX(100, 60), (std::pair<int32_t, int32_t>{453, 250}));

    // At twice the zoom the bubble takes half its size in photo points, 45 by 22.5, and so looks
    // as large as before on the screen. Its limits move out to 320 - 45 = 275 and 240 - 22.5 =
    // 217.5.
    editor->scrollView()->setZoomScale(2);
    editor->scrollViewDidEndZooming(*editor->scrollView(), nullptr, 2);
    EXPECT_EQ(editor->calculateTagFrameWithX(300, 230), gfx::Rect(275, 217.5, 45, 22.5));
}

TEST_F(TagEditorTest, ChosenFriendsAreTaggedOnceAndSentWithTheServerPhoto) {
    const auto editor = openOnServerPhoto();
    // The photo's own tags are fixed bubbles; a tag without a person is not drawn.
    ASSERT_EQ(editor->tagViews().size(), 1u);
    // Tags the server already has can't be moved or removed here, unlike the ones placed in this
    // session.
    EXPECT_FALSE(editor->tagViews()[0]->canEdit());
    EXPECT_EQ(editor->tagViews()[0]->nameLabel()->text(), "王小明");

    tagAt(*editor, gfx::Point(160, 120), "李娜");
    // 李娜 is already tagged, so this choice adds nothing and her first spot, 500, 500, stays.
    tagAt(*editor, gfx::Point(20, 200), "李娜");
    // Tagged on the server already: not again.
    tagAt(*editor, gfx::Point(60, 60), "王小明");
    tagAt(*editor, gfx::Point(319, 239), "张伟");
    // Holds only the tags added in this session; 王小明's tag from the server is drawn but not
    // listed.
    const base::Array tags = editor->selectedItems();
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0], tagOf(kTagLina, "李娜", 500, 500));
    // The tap at 319, 239 lies too close to the corner, so the bubble stops at 230, 195. The tag
    // follows the bubble and not the finger: (230 + 45) / 320 gives 859 and 195 / 240 gives 812,
    // both cut down.
    EXPECT_EQ(tags[1], tagOf(kTagWei, "张伟", 859, 812));
    // One fixed bubble from the server comes first, then the two new ones in the order they were
    // placed.
    ASSERT_EQ(editor->tagViews().size(), 3u);
    EXPECT_EQ(editor->tagViews()[2]->tag(), KNTagView::kEditableTag);
    EXPECT_EQ(editor->tagViews()[2]->frame(), gfx::Rect(230, 195, 90, 45));
    advanceBy(1);
    settle();
    ui::Snapshot::writePng(ui::Snapshot::screen(), "tag_editor.png");
    editor->tapAtContentPoint(
        editor->imageView()->convertPointTo(gfx::Point(100, 60), editor->imageView()->superview().get()));
    advanceBy(1);
    settle();
    ui::Snapshot::writePng(ui::Snapshot::screen(), "tag_editor_naming.png");
    // Ends the naming that was started only for the picture, so the bubble can be handled next.
    editor->reset();

    // A drag moves the bubble and its tag; the delete button takes it away.
    auto wei = editor->tagViews()[2];
    // Stands in for a drag: the frame is changed first because the editor works out the tag from
    // it when told of the move. Here (10 + 45) / 320 gives 171 and 10 / 240 gives 41.
    wei->setFrame(gfx::Rect(10, 10, 90, 45));
    editor->tagViewDidMoved(*wei);
    EXPECT_EQ(editor->selectedItems()[1], tagOf(kTagWei, "张伟", 171, 41));
    wei->deleteTapped();
    EXPECT_EQ(editor->selectedItems().size(), 1u);

    // Going back is what sends the tags. 张伟's was deleted just before, so only 李娜's goes to the
    // server and to the delegate.
    editor->backButtonAction();
    waitForCall("photos/addTags");
    EXPECT_EQ(sent("photos/addTags", "photo_id"), "6100000001");
    EXPECT_EQ(sent("photos/addTags", "owner_id"), std::to_string(kTagLina));
    EXPECT_EQ(sent("photos/addTags", "album_id"), "8200000000201");
    // The tag list travels as JSON text in one parameter. It is parsed before comparing, so the
    // order of its keys doesn't matter.
    const auto sentTags = base::Json::read(sent("photos/addTags", "tag_list").value_or(""));
    EXPECT_EQ(sentTags.value_or(base::Value()), base::Value(base::Array{tagOf(kTagLina, "李娜", 500, 500)}));
    ASSERT_EQ(finished->finished.size(), 1u);
    EXPECT_EQ(finished->finished[0].size(), 1u);
}

TEST_F(TagEditorTest, APhotoNotYetUploadedKeepsItsTagsMovableAndSendsNothing) {
    auto editor = KNBaseViewController::make<KNTagViewController>();
    // The photo has no server copy, so its earlier tags come in as a plain list and remain the
    // member's to change.
    editor->initWithImage(tagPhoto(640, 480), base::Array{tagOf(kTagWei, "张伟", 500, 500)});
    show(editor);
    ASSERT_EQ(editor->tagViews().size(), 1u);
    EXPECT_TRUE(editor->tagViews()[0]->canEdit());
    editor->backButtonAction();
    settle();
    ASSERT_EQ(finished->finished.size(), 1u);
    // The given tags come back in the list even though nothing was touched, because here the list
    // is the photo's complete set of tags.
    EXPECT_EQ(finished->finished[0], (base::Array{tagOf(kTagWei, "张伟", 500, 500)}));
    EXPECT_EQ(callsOf("photos/addTags"), 0u);

    // A server photo finished without new tags sends nothing either.
    const auto onServer = openOnServerPhoto();
    onServer->backButtonAction();
    settle();
    ASSERT_EQ(finished->finished.size(), 2u);
    // The recorder is shared by both editors, hence the second entry. It is empty although the
    // photo has tags, since for a server photo only new ones are reported.
    EXPECT_TRUE(finished->finished[1].empty());
    EXPECT_EQ(callsOf("photos/addTags"), 0u);
}

TEST_F(TagEditorTest, TheViewersTagCountOpensTheEditorAndCountsTheNewTags) {
    auto viewer = KNBaseViewController::make<KNPhotoViewController>();
    viewer->initWithPhotoesData(photoviewertest::modelOf(base::Array{tagLinaPhoto()}), std::nullopt, 0);
    auto navigation = KNNavigationController::create(viewer);
    navigation->setNavigationBarHidden(true, false);
    KSAppDelegate::sharedInstance()->presentModelViewController(navigation, KSModalViewStack::kNone);
    settle();
    ASSERT_TRUE(viewer->tagButton());
    EXPECT_FALSE(viewer->tagButton()->isHidden());
    EXPECT_EQ(viewer->tagButton()->titleForState(ui::ControlStateNormal), "1人");
    // The page is given its picture directly, so the editor has a photo to open on without waiting
    // for a download.
    viewer->pageView(0)->setImage(tagPhoto(640, 480));

    viewer->onClickTagButton();
    settle();
    // The editor is pushed on the viewer's own navigation controller, which is why going back
    // leads straight to the viewer.
    const auto editor = std::dynamic_pointer_cast<KNTagViewController>(navigation->topViewController());
    ASSERT_TRUE(editor);
    ASSERT_TRUE(runUntil([&] { return !editor->friendModel()->searchData().empty(); }));
    tagAt(*editor, gfx::Point(160, 120), "张伟");
    editor->backButtonAction();
    settle();
    EXPECT_EQ(navigation->topViewController(), viewer);
    // The label goes from 1 to 2 with the one new tag, while the photo's list has 3 entries: the
    // two it came with, the one naming nobody included, and the new one.
    EXPECT_EQ(viewer->tagButton()->titleForState(ui::ControlStateNormal), "2人");
    EXPECT_EQ(viewer->model()->photoItemForIndex(0)->tagList().size(), 3u);
    waitForCall("photos/addTags");
}

} // namespace

// The photo editor reaches the tag editor through the photos feature: the photo as the page shows it, its tags
// placed so far, and the list back on the page when the member goes back.
TEST_F(TagEditorTest, ThePhotoEditorsTagButtonOpensTheTagEditorAndKeepsItsList) {
    // Installed before the editor is made; the tag button checked below depends on this link to
    // the photos feature.
    KNImageEditTagging::install(std::make_shared<KNPhotoTagging>());
    std::vector<uint8_t> pixels(64 * 48 * 4, 0x60);
    const auto picture = gfx::Image::fromPixels(pixels, 64, 48, 64 * 4, gfx::PixelLayout::RgbxOpaque);
    const base::Value photo = ALAssetImage::assetWithData(*gfx::ImageEncoder::jpeg(*picture, 0.9));
    auto editor = KNBaseViewController::make<KNImageEditViewController>();
    editor->setAssetsArray({photo});
    editor->setSelectedAssetsArray({photo});
    editor->setInitialPageIndex(0);
    KSAppDelegate::sharedInstance()->presentModelViewController(KNNavigationController::create(editor),
                                                                KSModalViewStack::kNone);
    settle();
    // Work on the background queue has to finish first, and the second settle() then runs whatever
    // it handed back to the main loop.
    base::DispatchQueue::global().drain();
    settle();
    ASSERT_TRUE(editor->goToTagButton());
    // Hiding one introduction picture may bring up the next, so this repeats until none is left to
    // cover the page.
    while (editor->featureView() && editor->featureView()->imageView()) {
        editor->featureView()->hide();
    }
    const auto window = KSAppDelegate::sharedInstance()->window();
    window->layoutIfNeeded();
    ui::Snapshot::writePng(ui::Snapshot::window(*window),
                           std::filesystem::current_path() / "photo_editor_tag_button.png");
    // Over the modal stack, laid out below the status bar, the editor still takes the whole window.
    EXPECT_EQ(editor->view()->convertRectTo(editor->view()->bounds(), window.get()), window->bounds());
    // The record is held across the visit to the tag editor, so the check at the end reads the
    // very object the page uses.
    const auto record = editor->effectRecordFromCachDictionaryAtPageIndex(0);
    record->tagList = {tagOf(kTagWei, "张伟", 300, 600)};

    // Fires the button's own action, so the wiring between button and tag editor is tested as
    // well.
    editor->goToTagButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advanceBy(1);
    settle();
    const auto wrapped = std::dynamic_pointer_cast<ui::NavigationController>(
        KSAppDelegate::sharedInstance()->currentModelViewContrller());
    // The tag editor comes up inside a navigation controller of its own on the modal stack, and is
    // not pushed on the photo editor's.
    ASSERT_TRUE(wrapped);
    const auto tags = std::dynamic_pointer_cast<KNTagViewController>(wrapped->topViewController());
    ASSERT_TRUE(tags) << "the tag editor slid up over the photo editor";
    ASSERT_EQ(tags->tagViews().size(), 1u);
    tags->backButtonAction();
    advanceBy(1);
    settle();
    // Nothing was moved, so the tag must return with exactly the same numbers; a round trip
    // through the bubble's frame may not shift it.
    EXPECT_EQ(record->tagList, (base::Array{tagOf(kTagWei, "张伟", 300, 600)}));
    const auto top = std::dynamic_pointer_cast<ui::NavigationController>(
        KSAppDelegate::sharedInstance()->currentModelViewContrller());
    ASSERT_TRUE(top);
    EXPECT_EQ(top->topViewController(), editor) << "the tag editor is gone";
    // Leaving the tag editor must not bring the status bar back, since the photo editor still
    // takes the whole window.
    EXPECT_TRUE(ui::Application::sharedInstance().isStatusBarHidden());
    window->layoutIfNeeded();
    EXPECT_EQ(editor->view()->convertRectTo(editor->view()->bounds(), window.get()), window->bounds());
    // The delegate and its modal stack outlive this test, so the photo editor is taken down before
    // the next one runs.
    KSAppDelegate::sharedInstance()->modalStack()->dismissAllModelViewControllersWithAnimation(KSModalViewStack::kNone);
    settle();
}
