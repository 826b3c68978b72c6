/*
 * Fills one table row from a page dictionary: setData stores the dictionary, and layoutPage reads
 * its fields, makes the subviews still missing and sets the frames by hand. The subviews are kept
 * from the first layout on, so a reused row has to overwrite or blank whatever the last page left
 * in it. The helpers before the class turn loosely typed values into counts, flags and text.
 * create registers the cell for skin changes, after which changeSkinAction swaps the grounds and
 * the separator without a new layout.
 */
#include "KNClasses/Home/UserHome/KNNPublicPageCell.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include <charconv>
#include <optional>

namespace {

constexpr double kTextLeft = 50;

// Counts arrive as numbers or as their text.
std::optional<int64_t> pageCountOf(const base::Value& value) {
    if (value.isNumber()) {
        return value.asInt64();
    }
    if (const auto text = value.asString()) {
        int64_t count = 0;
        // The whole text has to be a number: "12" gives 12, while "12a", " 12", an empty text and
        // a value too large for 64 bits give none. Without the check of the end, "12a" would pass
        // as 12.
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), count);
        if (error == std::errc() && end == text->data() + text->size()) {
            return count;
        }
    }
    return std::nullopt;
}

// A value that is no boolean is read as a count, so 1 and "1" are true, and 0, "0" and a missing
// field are false.
bool pageFlagOf(const base::Value& value) {
    if (const auto flag = value.asBool()) {
        return *flag;
    }
    const auto count = pageCountOf(value);
    return count && *count != 0;
}

std::string pageTextOf(const base::Value& value) {
    return std::string(value.asString().value_or(""));
}

} // namespace

std::shared_ptr<KNNPublicPageCell> KNNPublicPageCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<KNNPublicPageCell>(reuseIdentifier);
    // The registration takes a shared pointer to the cell, which exists only after the constructor
    // has returned. A cell made by the constructor alone therefore gets neither a ground nor skin
    // changes.
    cell->skinRegistration_.registerObject(std::static_pointer_cast<KCResChangeSkinProtocol>(cell));
    cell->setBackgroundColor(listBackground(*KCResManager::sharedInstance()));
    cell->setSelectedBackgroundView(selectedGround());
    return cell;
}

std::shared_ptr<KNNPublicPageCell> KNNPublicPageCell::dequeue(ui::TableView& tableView, std::string_view identifier) {
    const std::string name(identifier);
    // A reused row of another class fails the cast and counts as none, so a new cell is made.
    auto cell = std::dynamic_pointer_cast<KNNPublicPageCell>(tableView.dequeueReusableCellWithIdentifier(name));
    if (!cell) {
        cell = create(name);
        // The width has to be set before the first setData, because layoutPage measures from the
        // cell's bounds.
        cell->setFrame(gfx::Rect(0, 0, tableView.bounds().width(), kRowHeight));
    }
    return cell;
}

KNNPublicPageCell::KNNPublicPageCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}

gfx::Color KNNPublicPageCell::listBackground(KCResManager& skin) {
    return skin.colorForKey("38aFriendListBackgroundColor").value_or(gfx::Color::whiteColor());
}

ui::ViewPtr KNNPublicPageCell::selectedGround() {
    return ui::ImageView::create(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_select_bg"));
}

std::string KNNPublicPageCell::headUrlOf(const base::Value& page) {
    // An empty "tiny_url" counts as missing and falls through to "head_url".
    if (const auto tiny = page["user_urls"]["tiny_url"].asString(); tiny && !tiny->empty()) {
        return std::string(*tiny);
    }
    return pageTextOf(page["head_url"]);
}

void KNNPublicPageCell::setData(const base::Value& page) {
    // An equal dictionary ends here, so a new width alone does not lay the row out again. Null
    // leaves the row as it was.
    if (page.isNull() || page == pageInfo_) {
        return;
    }
    pageInfo_ = page;
    layoutPage();
}

std::shared_ptr<ui::Label> KNNPublicPageCell::greyLine() {
    auto label = ui::Label::create();
    label->setFont(gfx::Font::systemFont(12));
    // 176.0 keeps the division in floating point; 176 / 255 in integers would be 0.
    label->setTextColor(gfx::Color::white(176.0 / 255));
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setNumberOfLines(1);
    label->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    return label;
}

// The order matters in one place: the badge is put after the name's frame, so the name has to be
// placed first.
void KNNPublicPageCell::layoutPage() {
    const double width = bounds().width();
    const auto& view = contentView();

    const std::string head = headUrlOf(pageInfo_);
    if (!headView_) {
        headView_ = KNUserHead::create();
        view->addSubview(headView_);
    }
    if (!head.empty()) {
        headView_->setFrame({5, 10, 35, 35});
        headView_->setImageWithResetURL(head, gfx::Size(35, 35), nullptr);
    } else {
        // A reused row drops the last page's head.
        headView_->setImageWithResetURL("", gfx::Size(), nullptr);
        headView_->setFrame({});
    }

    if (!pageName_) {
        pageName_ = ui::Label::create();
        pageName_->setFont(gfx::Font::boldSystemFont(15));
        pageName_->setTextColor(gfx::Color::white(1.0 / 255));
        pageName_->setBackgroundColor(gfx::Color::clearColor());
        pageName_->setNumberOfLines(1);
        pageName_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
        view->addSubview(pageName_);
    }
    const std::string name = pageTextOf(pageInfo_["page_name"]);
    pageName_->setText(name);
    if (!name.empty()) {
        // At a width of 320 the room is 256: a name needing 100 gets 100, and one needing 400 gets
        // 256 and is cut at its tail. The lower bound of 0 keeps a row narrower than 64 from
        // giving a negative width.
        const double room = std::max(width - 64, 0.0);
        const double needed = std::min(pageName_->sizeThatFits(gfx::Size(room, 15)).width, room);
        pageName_->setFrame({kTextLeft, 12, needed, 16});
    } else {
        pageName_->setFrame({});
    }

    if (!checkedImage_) {
        checkedImage_ = ui::ImageView::create();
        checkedImage_->setImage(KCResManager::sharedInstance()->imageForKey("page_checked"));
        view->addSubview(checkedImage_);
    }
    if (pageFlagOf(pageInfo_["is_checked"])) {
        // A name 100 wide ends at 50 + 100 = 150, so the badge starts at 152.
        checkedImage_->setFrame({pageName_->frame().maxX() + 2, pageName_->frame().y(), 14, 14});
    } else {
        checkedImage_->setFrame({});
    }

    if (!fansCount_) {
        fansCount_ = greyLine();
        view->addSubview(fansCount_);
    }
    // A count of 0 still shows its line; a missing or unreadable one hides it.
    if (const auto fans = pageCountOf(pageInfo_["fans_count"])) {
        fansCount_->setFrame({kTextLeft, 38, width - kTextLeft, 13});
        // kFansFormat is put in front as it stands, so 12 reads "好友:12".
        fansCount_->setText(std::string(kFansFormat) + std::to_string(*fans));
    } else {
        fansCount_->setFrame({});
        fansCount_->setText("");
    }

    if (!pageClassification_) {
        pageClassification_ = greyLine();
        view->addSubview(pageClassification_);
    }
    const std::string classification = pageTextOf(pageInfo_["classification"]);
    if (!classification.empty()) {
        pageClassification_->setFrame({kTextLeft, 60, width - kTextLeft, 13});
        pageClassification_->setText(std::string(kClassificationFormat) + classification);
    } else {
        pageClassification_->setFrame({});
        pageClassification_->setText("");
    }

    if (!separateLineIconView_) {
        // Made once, at the width of the first layout. At y 83 and one point high it fills the
        // last point of a row of kRowHeight 84.
        separateLineIconView_ = ui::ImageView::create({5, 83, width - 10, 1});
        separateLineIconView_->setImage(KCResManager::sharedInstance()->imageForKey("news_feed_cell_separate_line"));
        view->addSubview(separateLineIconView_);
    }
}

void KNNPublicPageCell::changeSkinAction(KCResManager& manager) {
    setBackgroundColor(listBackground(manager));
    // The separator is made by the first layout, so a skin change before any setData finds none.
    if (separateLineIconView_) {
        separateLineIconView_->setImage(manager.imageForKey("news_feed_cell_separate_line"));
    }
    setSelectedBackgroundView(selectedGround());
}
