/*
 * Lets the user choose the album that an upload goes to, with a bar showing the current name and a
 * table that unfolds below it. A tap on the bar folds an open table, shows a list already loaded,
 * or requests the list and shows it when the reply arrives. A picked row and a newly created album
 * both pass through chooseAlbum, which updates the choice and saves it per user; getOldAlbumInfo
 * restores it unless setAlbumID has fixed an album. The object must be owned by a shared_ptr,
 * since its callbacks and delegate links come from weak_from_this.
 */
#include "KNClasses/Photos/KNEditPhotoAlbumChoice.h"

#include "KNClasses/Floors/PhotosShared/KNEditPhotoEditing.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/MainThread.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <array>
#include <cmath>

namespace {

constexpr double kListWidth = 320;
constexpr double kLabelX = 8;
constexpr double kLabelWidth = 275;
constexpr std::string_view kCellIdentifier = "albumcell";

// Falls back to the system font of the same size when the named font is not installed, so callers
// always get a usable font.
gfx::Font albumFont(std::string_view name, double size) {
    return gfx::Font::fontWithName(name, size).value_or(gfx::Font::systemFont(size));
}

gfx::ImagePtr albumSkin(std::string_view key) {
    return KCResManager::sharedInstance()->imageForKey(key);
}

// Ids may arrive as numbers or as text, and both are turned into text so that they can be
// compared: 42 and "42" both give "42". A missing value or another type gives an empty string.
std::string albumText(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    if (const auto number = value.asInt64()) {
        return std::to_string(*number);
    }
    return {};
}

// Accepts a flag in either form, so 1 and "1" both give 1. Text without a leading number gives 0,
// as does a missing value, which is why a missing has_password reads as no password.
int32_t albumNumber(const base::Value& value) {
    if (const auto number = value.asInt64()) {
        return static_cast<int32_t>(*number);
    }
    if (const auto text = value.asString()) {
        return static_cast<int32_t>(std::atoi(std::string(*text).c_str()));
    }
    return 0;
}

} // namespace

void KNEditPhotoAlbumChoice::buildBar() {
    base::assertMainThread();
    barView_ = ui::ImageView::create(gfx::Rect(0, 44, kListWidth, kBarHeight));
    barView_->setImage(albumSkin("album_selected_bar"));
    nameLabel_ = ui::Label::create(gfx::Rect(kLabelX, 6, kLabelWidth, 20));
    nameLabel_->setBackgroundColor(gfx::Color::white(0, 0));
    nameLabel_->setTextColor(gfx::Color::white(1));
    nameLabel_->setShadowColor(gfx::Color(0, 0, 0, 0.75));
    nameLabel_->setShadowOffset({0, 2});
    nameLabel_->setFont(albumFont("STHeitiSC-Medium", 15));
    barView_->addSubview(nameLabel_);
    // The upload type is used directly as the index, so the order of the names must follow the
    // values of the KNEditPhotoEditing constants, and the range test below must stay within 0 to
    // 3.
    static constexpr std::array<std::string_view, 4> kFixedNames = {"", "头像相册", "封面相册", "语音相册"};
    const int32_t uploadType = uploadType_();
    if (uploadType >= KNEditPhotoEditing::kUploadHead && uploadType <= KNEditPhotoEditing::kUploadVoice) {
        // These upload types have a fixed target album: the bar ignores touches and no arrow is
        // made, so arrowView_ stays null and placeArrow returns early.
        barView_->setUserInteractionEnabled(false);
        nameLabel_->setText("上传相册：" + std::string(kFixedNames[static_cast<size_t>(uploadType)]));
    } else {
        barView_->setUserInteractionEnabled(true);
        barView_->addGestureRecognizer(ui::TapGestureRecognizer::create(
            base::bindWeak(weak_from_this(), [](KNEditPhotoAlbumChoice& choice, ui::TapGestureRecognizer&) {
                choice.tapAlbumSelectBar();
            })));
        // A name is kept only together with an id. If the id is set but empty, requestDidSucceed
        // later searches the loaded list for this default name to find the real id.
        if (albumName_.empty() || !albumID_ || albumID_->empty()) {
            albumName_ = std::string(kDefaultAlbumName);
        }
        // The arrow needs its image and its parent before relabelAlbum runs, because placeArrow
        // takes the frame size from the image and would do nothing without the view.
        arrowView_ = ui::ImageView::create();
        arrowView_->setImage(albumSkin("pull_arrow"));
        barView_->addSubview(arrowView_);
        relabelAlbum();
    }
    screen_.view()->addSubview(barView_);
}

void KNEditPhotoAlbumChoice::buildTable() {
    base::assertMainThread();
    // Height 0 is the folded state; showAlbumTable and hiddenAlbumTable change only the height, so
    // the top edge stays at the lower edge of the bar.
    tableView_ = ui::TableView::create(gfx::Rect(0, kBarHeight + 44, kListWidth, 0));
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setBounces(false);
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView_->setBackgroundColor(gfx::Color::white(0, 0));
    tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(weak_from_this()));
    tableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(weak_from_this()));
    screen_.view()->addSubview(tableView_);
    // Must agree with the zero height above. After unload and a rebuild an old true value would
    // make the first tap try to fold a table that is already folded.
    isExpand_ = false;
}

// Drops only the views. The loaded albums and the chosen album remain, so a rebuilt bar can show
// the same choice again.
void KNEditPhotoAlbumChoice::unload() {
    base::assertMainThread();
    barView_.reset();
    nameLabel_.reset();
    arrowView_.reset();
    tableView_.reset();
}

void KNEditPhotoAlbumChoice::setLabelText(std::string text) {
    base::assertMainThread();
    // Without a bar the text is dropped, but albumName_ still holds the name and buildBar writes
    // it when the label exists.
    if (nameLabel_) {
        nameLabel_->setText(std::move(text));
        placeArrow();
    }
}

void KNEditPhotoAlbumChoice::relabelAlbum() {
    setLabelText("上传相册：" + albumName_);
}

void KNEditPhotoAlbumChoice::placeArrow() {
    if (!arrowView_ || !nameLabel_) {
        return;
    }
    const double textWidth = gfx::TextMeasure::width(nameLabel_->text(), nameLabel_->font());
    const gfx::ImagePtr arrow = arrowView_->image();
    // The arrow follows the text with a gap of 10, and the text counts for at most the label's
    // width. A text 100 wide puts it at 8 + 100 + 10 = 118; one 400 wide is capped at 275 and puts
    // it at 293, still inside the 320 wide bar.
    arrowView_->setFrame(gfx::Rect(nameLabel_->frame().x() + std::min(kLabelWidth, textWidth) + 10, 9,
                                   arrow ? arrow->size().width : 10, arrow ? arrow->size().height : 10));
}

void KNEditPhotoAlbumChoice::tapAlbumSelectBar() {
    base::assertMainThread();
    if (isExpand_) {
        hiddenAlbumTable();
    } else if (albums_.empty()) {
        // Repeated taps while a reply is pending send nothing more, and without a session the tap
        // has no effect.
        if (!isRequesting_ && !KCMainUser::sharedInstance()->sessionKey().empty()) {
            requestAlbums();
        }
    } else {
        showAlbumTable();
    }
}

void KNEditPhotoAlbumChoice::requestAlbums() {
    const auto user = KCMainUser::sharedInstance();
    // The request object is created once and reused. Its callbacks hold this object weakly, so a
    // late reply does not keep it alive. Automatic error display is off because requestDidError
    // shows its own alert.
    if (!albumRequest_) {
        albumRequest_ = KCBaseRequest::create();
        albumRequest_->setAutoShowError(false);
        albumRequest_->setOnCompletion(
            base::bindWeak(weak_from_this(), [](KNEditPhotoAlbumChoice& choice, const base::Value& reply) {
                choice.requestDidSucceed(reply);
            }));
        albumRequest_->setOnError(
            base::bindWeak(weak_from_this(), [](KNEditPhotoAlbumChoice& choice, const KCError& error) {
                choice.requestDidError(error);
            }));
    }
    // Set before sending because both callbacks clear it; set afterwards, it would stay true if a
    // callback ran inside sendQuery, and no later tap could load the list.
    isRequesting_ = true;
    albumRequest_->sendQuery(base::Dictionary{{"session_key", base::Value(user->sessionKey())},
                                              {"uid", base::Value(user->userId().value_or(0))},
                                              {"page_size", base::Value(int64_t{1600})},
                                              {"all_album", base::Value(int64_t{1})}},
                             "photos/getAlbums");
}

void KNEditPhotoAlbumChoice::requestDidSucceed(const base::Value& reply) {
    // The reply replaces the old list rather than adding to it, so a repeated load brings no
    // duplicates.
    albums_.clear();
    for (const base::Value& album : reply.find("album_list").asArray()) {
        // Entries that are not dictionaries and albums of type 3 are left out here, so row numbers
        // count only the albums that were kept.
        if (!album.isDictionary() || albumNumber(album.find("album_type")) == 3) {
            continue;
        }
        // An id that is set but empty means the album is known by title only. The first kept album
        // with that title supplies the id; once it is non-empty, later albums with the same title
        // are ignored. An unset id is left alone.
        if (albumID_ && albumID_->empty() && albumText(album.find("title")) == albumName_) {
            albumID_ = albumText(album.find("id"));
        }
        albums_.push_back(album);
    }
    isRequesting_ = false;
    // Runs even for an empty list, since the table still offers the row for a new album.
    showAlbumTable();
}

// The server's error is ignored in favour of one fixed message. Clearing the flag is what lets the
// next tap try again.
void KNEditPhotoAlbumChoice::requestDidError(const KCError&) {
    isRequesting_ = false;
    alertView_ =
        KVAlertView::alertViewWith(KCError::errorWithCode(kAlbumLoadFailedCode, kAlbumLoadFailedText).titleForError(),
                                   std::nullopt, std::weak_ptr<KVAlertViewDelegate>(), false);
    alertView_->show();
}

void KNEditPhotoAlbumChoice::showAlbumTable() {
    base::assertMainThread();
    const int32_t uploadType = uploadType_();
    if (uploadType == KNEditPhotoEditing::kUploadHead || uploadType == KNEditPhotoEditing::kUploadVoice ||
        !tableView_) {
        return;
    }
    // Reloading comes before the test for an open table, so a table already on screen also picks
    // up new albums, and each opening moves the tick to the current choice.
    tableView_->reloadData();
    if (isExpand_) {
        return;
    }
    // On a screen 480 high this gives 480 - 97 = 383. It is worked out once and copied into the
    // animation block.
    const double height = gfx::Screen::size().height - 97;
    ui::View::animate(0.5, [weak = weak_from_this(), height] {
        if (const auto self = weak.lock()) {
            // Half a turn points the arrow the other way while the table is open; folding sets the
            // identity transform again.
            self->arrowView_->setTransform(gfx::AffineTransform::makeRotation(M_PI));
            gfx::Rect frame = self->tableView_->frame();
            frame.size.height = height;
            self->tableView_->setFrame(frame);
        }
    });
    // Changes as soon as the animation has been started, not when it ends, so a tap during the
    // movement reverses it.
    isExpand_ = true;
}

void KNEditPhotoAlbumChoice::hiddenAlbumTable() {
    base::assertMainThread();
    if (!isExpand_ || !tableView_) {
        return;
    }
    ui::View::animate(0.5, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) {
            if (self->arrowView_) {
                self->arrowView_->setTransform(gfx::AffineTransform::identity());
            }
            gfx::Rect frame = self->tableView_->frame();
            frame.size.height = 0;
            self->tableView_->setFrame(frame);
        }
    });
    isExpand_ = false;
}

// The user id keeps the choices of different accounts on one device apart: user 42 gets the prefix
// followed by "_42", and with no user id the ending is "_0".
std::string KNEditPhotoAlbumChoice::albumInfoKey() const {
    return std::string(kAlbumInfoKeyPrefix) + "_" + std::to_string(KCMainUser::sharedInstance()->userId().value_or(0));
}

void KNEditPhotoAlbumChoice::saveAlbumInfo(const base::Dictionary& album) {
    base::assertMainThread();
    // An empty dictionary leaves the earlier record in place instead of overwriting it.
    if (album.empty()) {
        return;
    }
    auto& defaults = base::UserDefaults::standardUserDefaults();
    // The version goes in beside the album because getAlbumInfo accepts a record only when the
    // saved version equals the running one.
    defaults.setObject(base::Value(KCConfig::globalConfig()->version()), kAlbumVersionKey);
    defaults.setObject(base::Value(base::KeyedArchiver::archivedData(base::Value(album))), albumInfoKey());
}

std::optional<base::Dictionary> KNEditPhotoAlbumChoice::getAlbumInfo() const {
    base::assertMainThread();
    auto& defaults = base::UserDefaults::standardUserDefaults();
    const base::Value version = defaults.objectForKey(kAlbumVersionKey);
    // A missing version counts as different too. Despite being const, this read has a side effect:
    // on a mismatch it deletes the current user's record.
    if (version.asString() != std::optional<std::string_view>(KCConfig::globalConfig()->version())) {
        defaults.removeObjectForKey(albumInfoKey());
        return std::nullopt;
    }
    const base::Value stored = defaults.objectForKey(albumInfoKey());
    // Only bytes are decoded. A missing record, a value of another type or data that cannot be
    // unpacked all end as nullopt, so callers need to handle just one failure case.
    const auto value = stored.isBytes() ? base::KeyedUnarchiver::unarchiveValueWithData(stored.asBytes())
                                        : base::fail(base::kFormatDomain, 0, "no stored album");
    if (!value || !value->isDictionary()) {
        return std::nullopt;
    }
    return value->asDictionary();
}

void KNEditPhotoAlbumChoice::setAlbumID(std::string albumId) {
    base::assertMainThread();
    albumID_ = std::move(albumId);
    // Visibility and the password flag belonged to the previous album and nothing is known yet
    // about the new one, so both are reset. The name is left as it was.
    visible_ = kVisibleUnset;
    hasPassword_ = false;
    // Stops getOldAlbumInfo from replacing this album with the saved one. The mark lasts until the
    // user picks or creates an album.
    albumPreset_ = true;
}

// Works before or after buildBar: called first, it fills the id and name that the bar then shows;
// called later, it rewrites the label. With nothing saved, the current choice stays.
void KNEditPhotoAlbumChoice::getOldAlbumInfo() {
    base::assertMainThread();
    if (albumPreset_) {
        return;
    }
    const auto stored = getAlbumInfo();
    if (!stored || stored->empty()) {
        return;
    }
    const base::Value album(*stored);
    albumID_ = albumText(album.find("id"));
    visible_ = albumNumber(album.find("visible"));
    hasPassword_ = albumNumber(album.find("has_password")) == 1;
    albumName_ = albumText(album.find("title"));
    // Only a normal upload shows the chosen album; the other types keep their fixed text even
    // though the fields above have changed.
    if (nameLabel_ && uploadType_() == KNEditPhotoEditing::kUploadNormal) {
        relabelAlbum();
    }
}

void KNEditPhotoAlbumChoice::chooseAlbum(const base::Value& album) {
    // The user's own choice outranks a preset, and since it is saved below, getOldAlbumInfo may
    // read it back from now on.
    albumPreset_ = false;
    albumID_ = albumText(album.find("id"));
    visible_ = albumNumber(album.find("visible"));
    hasPassword_ = albumNumber(album.find("has_password")) == 1;
    albumName_ = albumText(album.find("title"));
    relabelAlbum();
    // Just the four keys that getOldAlbumInfo reads are saved, in normalised types, whatever else
    // the server's entry holds.
    saveAlbumInfo(base::Dictionary{{"id", base::Value(*albumID_)},
                                   {"title", base::Value(albumName_)},
                                   {"has_password", base::Value(int64_t{hasPassword_ ? 1 : 0})},
                                   {"visible", base::Value(int64_t{visible_})}});
}

void KNEditPhotoAlbumChoice::finishCreateAlbum(const base::Dictionary& album) {
    base::assertMainThread();
    // The choice is made from the passed dictionary, not from albums_, so it does not depend on
    // the list cleared next. With that list empty, the next tap on the folded bar requests it
    // again.
    chooseAlbum(base::Value(album));
    // The new album is among the member's albums the next time the list opens.
    albums_.clear();
}

int KNEditPhotoAlbumChoice::numberOfRowsInSection(ui::TableView&, int) {
    base::assertMainThread();
    // Row 0 creates a new album, so album i sits at row i + 1. Three albums give four rows, and
    // cellForRowAtIndexPath and didSelectRowAtIndexPath both subtract 1.
    return static_cast<int>(albums_.size()) + 1;
}

ui::TableViewCellPtr KNEditPhotoAlbumChoice::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                   const ui::IndexPath& indexPath) {
    base::assertMainThread();
    // Each call builds a new cell, so no tick or lock from another row has to be removed.
    auto cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, std::string(kCellIdentifier));
    auto background = ui::ImageView::create();
    background->setImage(albumSkin("album_table_cell"));
    cell->setBackgroundView(background);
    auto selected = ui::ImageView::create();
    selected->setImage(albumSkin("album_table_cell_hl"));
    cell->setSelectedBackgroundView(selected);
    auto title = ui::Label::create(gfx::Rect(81, 18.5, 200, 17));
    title->setTextAlignment(gfx::TextAlignment::Left);
    title->setFont(albumFont("STHeitiSC-Light", 15));
    title->setTextColor(gfx::Color::white(1));
    title->setBackgroundColor(gfx::Color::white(0, 0));
    title->setShadowColor(gfx::Color(0, 0, 0, 0.75));
    title->setShadowOffset({0, 2});
    cell->contentView()->addSubview(title);
    if (indexPath.row == 0) {
        const gfx::ImagePtr icon = albumSkin("album_add_icon");
        auto iconView =
            ui::ImageView::create(gfx::Rect(81, 17, icon ? icon->size().width : 17, icon ? icon->size().height : 17));
        iconView->setImage(icon);
        cell->contentView()->addSubview(iconView);
        // Moves the title past the icon: with an icon 17 wide it starts at 81 + 17 + 9 = 107
        // instead of 81.
        title->setFrame(title->frame().offsetBy(iconView->frame().width() + 9, 0));
        title->setText("添加新相册");
        return cell;
    }
    const base::Value& album = albums_[static_cast<size_t>(indexPath.row - 1)];
    title->setText(albumText(album.find("title")));
    if (albumID_ && albumText(album.find("id")) == *albumID_) {
        auto tick = ui::ImageView::create();
        tick->setImage(albumSkin("hook_icon"));
        tick->sizeToFit();
        cell->setAccessoryView(tick);
    }
    if (albumNumber(album.find("has_password")) == 1) {
        // The lock sits in the margin left of the title: x is 81 - 17 = 64 and its width 12, so it
        // ends at 76, 5 before the text, and titles line up with or without it.
        auto lock = ui::ImageView::create(gfx::Rect(title->frame().x() - 17, title->frame().y() + 2, 12, 12));
        lock->setImage(albumSkin("lock_icon"));
        cell->contentView()->addSubview(lock);
    }
    (void)tableView;
    return cell;
}

std::optional<double> KNEditPhotoAlbumChoice::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    base::assertMainThread();
    const gfx::ImagePtr background = albumSkin("album_table_cell");
    // The row is as high as its background image. The fallback of 54 centres the title: 18.5
    // above, 17 for the text, 18.5 below.
    return background ? background->size().height : 54;
}

void KNEditPhotoAlbumChoice::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    base::assertMainThread();
    if (indexPath.row == 0) {
        auto form = KNBaseViewController::make<KNCreateAlbumViewController>();
        // Set before the push so that the form can report back here; the link is weak, so the form
        // does not keep this object alive.
        form->setDelegate(std::weak_ptr<KNCreateAlbumFinishDelegate>(weak_from_this()));
        if (const auto stack = screen_.navigationController()) {
            stack->pushViewController(form, true);
        }
    } else if (static_cast<size_t>(indexPath.row - 1) < albums_.size()) {
        // The bounds test guards this access because finishCreateAlbum empties albums_ without
        // reloading the table, so a row can outlast its album.
        chooseAlbum(albums_[static_cast<size_t>(indexPath.row - 1)]);
    }
    // Folds for either kind of row, so the list is closed when the user returns from the form.
    hiddenAlbumTable();
}
