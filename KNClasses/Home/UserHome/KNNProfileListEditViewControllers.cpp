/*
 * Shows school and work entries as table rows and opens editors for them, including a chooser that
 * picks the kind of a new school. Row views are built up front from the data and kept by the
 * screen; the table callbacks only wrap them in cells. Editors report back through the edit
 * delegate: the list screen stores the result, rebuilds its rows, reloads the table and then
 * notifies its own delegate. The school screen writes into the lists held by its source model and
 * shares them with the chooser, while the work screen keeps its own copy of the places. The
 * chooser hands its delegate on to the editor, so a result goes straight to whoever opened the
 * chooser.
 */
#include "KNClasses/Home/UserHome/KNNProfileListEditViewControllers.h"

#include "KNClasses/Home/UserHome/KNNEditSchoolInfoViewController.h"
#include "KNClasses/Home/UserHome/KNNEditWorkInfoViewController.h"
#include "KNClasses/Home/UserHome/KNNInformationView.h"
#include "KNClasses/Home/UserHome/KNNProfileEditing.h"
#include "KNClasses/Home/UserHome/KNNProfileRows.h"

#include "core/Skin/KCResManager.h"

#include "platform/gfx/Screen.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// The chooser's button titles, by kind.
constexpr std::array<std::string_view, 5> kChooserTitles{"大学", "高中", "中专技校", "初中", "小学"};

// A list row's cell: the row view with its plate pair (first, middle or last row), the split line under every
// row but the last and the arrow on the right.
ui::TableViewCellPtr listCell(size_t row, size_t count, const ui::ViewPtr& rowView, bool stretchHighlight) {
    // A new cell is made on each call, since the lasting state sits in the row view. An index
    // without a row view yields a bare, transparent cell.
    auto cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "");
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(gfx::Color::clearColor());
    if (!rowView) {
        return cell;
    }
    KCResManager& skin = *KCResManager::sharedInstance();
    // Of three rows, the first takes plate 0, the second 1 and the last 2. A single row takes 0,
    // because the test for the first row comes before the one for the last.
    const std::string plate = "profile_cell_bg_" + std::to_string(row == 0 ? 0 : row + 1 == count ? 2 : 1);
    // The skins draw the pressed plate of the first row only.
    const gfx::ImagePtr highlighted =
        row == 0 ? (stretchHighlight ? profilerows::stretchableSkinImage(plate + "_hl", 150, 21)
                                     : profilerows::skinImage(plate + "_hl"))
                 : nullptr;
    const gfx::ImagePtr stretched = profilerows::stretchableSkinImage(plate, 152, 6);
    // The images are set through the concrete row type; a view of any other type is shown without
    // a plate.
    if (const auto school = std::dynamic_pointer_cast<KNNProfileSchoolInfoRow>(rowView)) {
        school->setImage(stretched, highlighted);
    } else if (const auto info = std::dynamic_pointer_cast<KNNInformationView>(rowView)) {
        info->setImage(stretched, highlighted);
    }
    // After a reload the same row view may still sit in an earlier cell, so it is detached before
    // it moves to this one.
    rowView->removeFromSuperview();
    cell->contentView()->addSubview(rowView);
    // The height comes from the row view, as in rowHeight, so the split line and the arrow agree
    // with the height the table is given.
    const double height = rowView->frame().height();
    if (row + 1 < count) {
        KNNProfileUpdate::addSplitLine(*cell->contentView(), 304, height - 1);
    }
    if (const auto arrow = skin.imageForKey("profile_arrow")) {
        auto view = ui::ImageView::create(arrow);
        const gfx::Size size = arrow->size();
        // Ends 10 points before the right edge and is centred vertically: in a 44-point row, an
        // arrow 10 wide and 14 high lands at x 284, y 15.
        view->setFrame({304 - 10 - size.width, (height - size.height) / 2, size.width, size.height});
        cell->contentView()->addSubview(view);
    }
    return cell;
}

// The fallback of 44 serves an index with no row view. A negative row becomes a huge value in the
// cast and takes the same path.
double rowHeight(const std::vector<ui::ViewPtr>& rows, const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    return row < rows.size() ? rows[row]->frame().height() : 44;
}

} // namespace

// --- School list

std::shared_ptr<KNNSchoolLists> KNNProfileSchoolInfoEditViewController::lists() {
    // Creates the model and its lists on first use, so callers get a non-null pointer. They all
    // receive the same object, and a change made through it is a change to the source model.
    if (!originSource()) {
        setOriginSource(KNNProfileModel::create());
    }
    if (!originSource()->schoolInfo()) {
        originSource()->setSchoolInfo(std::make_shared<KNNSchoolLists>());
    }
    return originSource()->schoolInfo();
}

void KNNProfileSchoolInfoEditViewController::loadView() {
    tableView_ = makeFormTable("添加");
    replaceBackButton();
    const auto self = std::static_pointer_cast<KNNProfileSchoolInfoEditViewController>(shared_from_this());
    // Rows have to be built before the reload, as the table's row count is the size of
    // sourceView_.
    makeSourceView();
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::dynamic_pointer_cast<ui::TableViewDelegate>(shared_from_this()));
    tableView_->reloadData();
}

// Fills sourceView_ and rowKinds_ in step, in the order of kSchoolKinds. Kinds without an entry
// are skipped, so a row index is not a kind: with only kinds 0 and 3 present, rowKinds_ is {0, 3}
// and row 1 stands for kind 3. An entry with an empty list still gets a row.
void KNNProfileSchoolInfoEditViewController::makeSourceView() {
    sourceView_.clear();
    rowKinds_.clear();
    const auto schools = lists();
    for (size_t kind = 0; kind < kSchoolKinds.size(); ++kind) {
        const auto it = schools->find(kSchoolKinds[kind].listKey);
        if (it == schools->end()) {
            continue;
        }
        auto row = KNNProfileSchoolInfoRow::create(0, kFormWidth, kSchoolKinds[kind].title, &it->second);
        row->setTag(static_cast<int>(kind));
        sourceView_.push_back(row);
        rowKinds_.push_back(static_cast<int32_t>(kind));
    }
}

void KNNProfileSchoolInfoEditViewController::onAddSchoolInfo() {
    auto chooser = KNBaseViewController::make<KNNAddSchoolInfoViewController>();
    chooser->setEditDelegate(std::static_pointer_cast<KNNProfileEditDelegate>(
        std::static_pointer_cast<KNNProfileSchoolInfoEditViewController>(shared_from_this())));
    // The chooser gets the shared lists themselves, so it sees schools stored here later as well.
    chooser->setOriginSourceData(lists());
    pushEditor(chooser);
}

// Replaces the kind's whole list instead of appending, so the caller must pass the entries to keep
// too. editSchool ends up here as well. An unknown kind is dropped before anything changes. It
// needs loadView to have run, because the table is reloaded without a check.
void KNNProfileSchoolInfoEditViewController::addSchool(const std::vector<KNNSchoolItem>& schools, int32_t kind) {
    if (kind < 0 || kind >= static_cast<int32_t>(kSchoolKinds.size())) {
        return;
    }
    (*lists())[std::string(kSchoolKinds[static_cast<size_t>(kind)].listKey)] = schools;
    // Rebuilt before the reload, so that the table does not show rows made from the old list; the
    // delegate hears last, when lists and rows agree.
    makeSourceView();
    tableView_->reloadData();
    if (const auto delegate = editDelegate()) {
        delegate->editSchool();
    }
}

int KNNProfileSchoolInfoEditViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(sourceView_.size());
}

std::optional<double> KNNProfileSchoolInfoEditViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                                      const ui::IndexPath& indexPath) {
    return rowHeight(sourceView_, indexPath);
}

ui::TableViewCellPtr KNNProfileSchoolInfoEditViewController::cellForRowAtIndexPath(ui::TableView&,
                                                                                   const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    return listCell(row, sourceView_.size(), row < sourceView_.size() ? sourceView_[row] : nullptr, false);
}

void KNNProfileSchoolInfoEditViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    // The check on rowKinds_ also covers the lookup below, since its values are valid indexes into
    // kSchoolKinds by construction.
    if (row >= rowKinds_.size()) {
        return;
    }
    const int32_t kind = rowKinds_[row];
    auto editor = KNBaseViewController::make<KNNEditSchoolInfoViewController>();
    editor->setType(kind);
    editor->setAddNew(false);
    editor->setOriginData((*lists())[std::string(kSchoolKinds[static_cast<size_t>(kind)].listKey)]);
    editor->setEditDelegate(std::static_pointer_cast<KNNProfileEditDelegate>(
        std::static_pointer_cast<KNNProfileSchoolInfoEditViewController>(shared_from_this())));
    pushEditor(editor);
}

// --- Kind chooser

void KNNAddSchoolInfoViewController::loadView() {
    KNNavigationViewController::loadView();
    const gfx::Size screen = gfx::Screen::size();
    view()->setFrame({0, 0, screen.width, screen.height - 20});
    KCResManager& skin = *KCResManager::sharedInstance();
    view()->setBackgroundColor(skin.colorForKey("profileBackgroundColor").value_or(gfx::Color::white(0.95)));
    const double top = KNNavigationBar::kBarHeight + 13;
    auto prompt = ui::Label::create();
    prompt->setFont(gfx::Font::systemFont(13));
    prompt->setTextColor(skin.colorForKey("profileTitleColor").value_or(gfx::Color::white(0.4)));
    prompt->setBackgroundColor(gfx::Color::clearColor());
    prompt->setTextAlignment(gfx::TextAlignment::Center);
    prompt->setText("请选择学校类型");
    // Sized first, because the centring below uses the measured width: a 100-point label on a
    // 320-point screen starts at x 110.
    prompt->sizeToFit();
    prompt->setFrame(
        {(screen.width - prompt->frame().width()) / 2, top, prompt->frame().width(), prompt->frame().height()});
    view()->addSubview(prompt);

    double y = prompt->frame().maxY() + 10;
    const gfx::ImagePtr arrow = skin.imageForKey("profile_arrow");
    // The index becomes the kind given to onPressedButton, which looks it up in kSchoolKinds. The
    // titles must therefore follow the order of that table and not outnumber it.
    for (size_t kind = 0; kind < kChooserTitles.size(); ++kind) {
        auto button = ui::Button::create({(screen.width - kFormWidth) / 2, y, kFormWidth, 59});
        if (const auto image = skin.imageForKey("profile_section_bg")) {
            button->setBackgroundImage(image->stretchable(24, 31), ui::ControlStateNormal);
        }
        if (const auto image = skin.imageForKey("profile_section_bg_hl")) {
            button->setBackgroundImage(image->stretchable(150, 27), ui::ControlStateHighlighted);
        }
        button->setTitle(std::string(kChooserTitles[kind]), ui::ControlStateNormal);
        button->setTitleColor(skin.colorForKey("profileHeaderColor").value_or(gfx::Color::white(0.3)),
                              ui::ControlStateNormal);
        button->titleLabel()->setFont(gfx::Font::systemFont(15));
        button->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
        button->setTitleEdgeInsets({0, 50, 0, 0});
        if (arrow) {
            auto mark = ui::ImageView::create(arrow);
            const gfx::Size size = arrow->size();
            mark->setFrame({kFormWidth - 10 - size.width, (59 - size.height) / 2, size.width, size.height});
            button->addSubview(mark);
        }
        button->setTag(static_cast<int>(kind));
        // The handler captures the screen as a raw pointer, so a button must not fire after its
        // screen is gone.
        button->addTarget(this, ui::ControlEventTouchUpInside,
                          [this, kind](ui::Control&) { onPressedButton(static_cast<int32_t>(kind)); });
        view()->addSubview(button);
        buttons_.push_back(button);
        // Each button is 59 high with a gap of 3, so tops are 62 apart and the fifth button starts
        // 248 below the first.
        y += 59 + 3;
    }
    // The prompt and buttons were added after the bar and would otherwise lie above it.
    if (const auto& bar = navBar()) {
        view()->bringSubviewToFront(bar);
    }
}

// The editor receives the schools already stored for the kind, because addSchool on the list
// screen overwrites the whole list with what it is handed. Without lists, or without an entry for
// the kind, the editor gets no origin data. The kind is used as an index unchecked, so it must
// come from the range of kSchoolKinds.
void KNNAddSchoolInfoViewController::onPressedButton(int32_t kind) {
    auto editor = KNBaseViewController::make<KNNEditSchoolInfoViewController>();
    editor->setType(kind);
    editor->setAddNew(true);
    if (originSourceData_) {
        if (const auto it = originSourceData_->find(kSchoolKinds[static_cast<size_t>(kind)].listKey);
            it != originSourceData_->end()) {
            editor->setOriginData(it->second);
        }
    }
    editor->setEditDelegate(editDelegate());
    pushEditor(editor);
}

// --- Work list

std::vector<std::string> KNNProfileWorkInfoEditViewController::rowTexts(const KNNWorkPlaceItem& place) {
    std::vector<std::string> texts{place.workPlaceName};
    if (place.joinYear > 0) {
        std::string period = std::to_string(place.joinYear) + "年";
        if (place.joinMonth > 0) {
            period += std::to_string(place.joinMonth) + "月";
        }
        period += "--";
        // Type 1 wins over any quit year that is set; for other types, a missing quit year also
        // reads as "至今".
        if (place.type == 1 || place.quitYear < 1) {
            period += "至今";
        } else {
            period += std::to_string(place.quitYear) + "年";
            if (place.quitMonth > 0) {
                period += std::to_string(place.quitMonth) + "月";
            }
        }
        texts.push_back(std::move(period));
    }
    return texts;
}

void KNNProfileWorkInfoEditViewController::loadView() {
    tableView_ = makeFormTable("添加");
    replaceBackButton();
    if (originSource() && originSource()->workplaceInfo()) {
        // Copies the places, so later updates change this screen's list and not the source model.
        // With no work info in the source, the list stays as it was, which is empty on a first
        // load.
        places_ = *originSource()->workplaceInfo();
    }
    const auto self = std::static_pointer_cast<KNNProfileWorkInfoEditViewController>(shared_from_this());
    makeSourceView();
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::dynamic_pointer_cast<ui::TableViewDelegate>(shared_from_this()));
    tableView_->reloadData();
}

// Makes one row per place in the same order, which lets a row index serve directly as an index
// into places_.
void KNNProfileWorkInfoEditViewController::makeSourceView() {
    sourceView_.clear();
    for (const KNNWorkPlaceItem& place : places_) {
        // 44 is only the starting height; rowHeight reads the frame later, after the text lines
        // have been set.
        auto row = KNNInformationView::create({0, 0, kFormWidth, 44}, KNNInformationView::kVertical);
        row->leftLabel()->setText("公司");
        row->updateRightLabel(rowTexts(place));
        sourceView_.push_back(row);
    }
}

// Shared by adding and editing. The whole list goes along with the index, matching updateWork,
// which expects a complete list back and not a single place.
void KNNProfileWorkInfoEditViewController::openEditor(bool addNew, int32_t index) {
    auto editor = KNBaseViewController::make<KNNEditWorkInfoViewController>();
    editor->setEditDelegate(std::static_pointer_cast<KNNProfileEditDelegate>(
        std::static_pointer_cast<KNNProfileWorkInfoEditViewController>(shared_from_this())));
    editor->setAddNew(addNew);
    editor->setSelectedIndex(index);
    editor->setWorkList(places_);
    pushEditor(editor);
}

void KNNProfileWorkInfoEditViewController::onAddWorkInfo() {
    // No existing place is selected when adding, hence the index -1.
    openEditor(true, -1);
}

// Takes over the complete list whether a place was added or edited, so the flag is ignored. Rows
// are rebuilt before the reload, and the delegate is told last, with the stored copy. Like
// addSchool, it needs the table made by loadView.
void KNNProfileWorkInfoEditViewController::updateWork(const KNNWorkPlaces& places, bool) {
    places_ = places;
    makeSourceView();
    tableView_->reloadData();
    if (const auto delegate = editDelegate()) {
        delegate->editWork(places_);
    }
}

int KNNProfileWorkInfoEditViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(sourceView_.size());
}

std::optional<double> KNNProfileWorkInfoEditViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                                    const ui::IndexPath& indexPath) {
    return rowHeight(sourceView_, indexPath);
}

ui::TableViewCellPtr KNNProfileWorkInfoEditViewController::cellForRowAtIndexPath(ui::TableView&,
                                                                                 const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    // Differs from the school list in asking for the stretched version of the first row's pressed
    // plate.
    return listCell(row, sourceView_.size(), row < sourceView_.size() ? sourceView_[row] : nullptr, true);
}

void KNNProfileWorkInfoEditViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    // Checked against places_ because the index is passed on to the editor as a position in that
    // list.
    if (static_cast<size_t>(indexPath.row) < places_.size()) {
        openEditor(false, indexPath.row);
    }
}
