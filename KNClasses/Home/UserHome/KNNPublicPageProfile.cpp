/*
 * Fetches a public page's three lists of label and text rows and lays them out as stacked boxes.
 * The model sends the query, and on a reply it empties its lists, refills them and only then tells
 * its delegates. The view does not listen to the model: its load must be called with the model
 * once the lists are filled. Each box copies its rows, so a later reply changes nothing on screen
 * until load is called again.
 */
#include "KNClasses/Home/UserHome/KNNPublicPageProfile.h"

#include "KCCommon/KCMainUser.h"
#include "core/Skin/KCResManager.h"

#include "platform/gfx/Screen.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Gates the start and failure messages only; finish and cancel are told whether or not a viewer is
// signed in.
bool pageViewerSignedIn() {
    return KCMainUser::sharedInstance()->userId().has_value();
}

// A reply's list of {key, value}: the rows with a label and a text; nothing when the reply has no such list.
std::shared_ptr<KNNProfileItems> pageProfileRows(const base::Value& list) {
    // Null and empty differ for dealResult: null leaves the old list in place, while an empty
    // array gives an empty list that replaces it.
    if (!list.isArray()) {
        return nullptr;
    }
    auto rows = std::make_shared<KNNProfileItems>();
    for (const base::Value& entry : list.asArray()) {
        const auto name = entry.find("key").asString();
        const auto value = entry.find("value").asString();
        // An entry lacking either part is dropped, so {key: "Phone", value: ""} makes no row.
        if (name && value && !name->empty() && !value->empty()) {
            rows->push_back({std::string(*name), std::string(*value)});
        }
    }
    return rows;
}

bool pageProfileHasRows(const std::shared_ptr<KNNProfileItems>& rows) {
    return rows && !rows->empty();
}

} // namespace

KNNPublicPageProfileModel::KNNPublicPageProfileModel() {
    setMethod(std::string(kMethod));
}

void KNNPublicPageProfileModel::loadWithPageId(int64_t pageId) {
    setReqForUserInfo(pageId);
    pageId_ = pageId;
}

// Sends the query without changing pageId(); loadWithPageId is the call that also records the
// page.
void KNNPublicPageProfileModel::setReqForUserInfo(int64_t pageId) {
    setMethod(std::string(kMethod));
    query().set("page_id", pageId);
    query().set("fields", std::string(kFields));
    // The start is announced before the query is sent, so delegates cannot hear of a finish first.
    didStartLoad();
    sendQuery(query(), method());
}

void KNNPublicPageProfileModel::didStartLoad() {
    if (pageViewerSignedIn()) {
        tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidStartLoad(*this); });
    }
}

void KNNPublicPageProfileModel::didFinishLoad(const base::Value& reply) {
    // dealResult leaves a list alone when the reply lacks it, so without this step rows of the
    // previous load would remain.
    clearData();
    dealResult(reply);
    // Set before the delegates are told, so they find the new lists and a model that is no longer
    // loading.
    setIsLoadding(false);
    tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidFinishLoad(*this); });
}

void KNNPublicPageProfileModel::didFailLoadWithError(const KCError& error) {
    // The flag drops even when nobody is signed in and the failure goes untold.
    setIsLoadding(false);
    if (pageViewerSignedIn()) {
        tellDelegates([this, &error](KNModelDelegate& delegate) { delegate.modelDidFailLoadWithError(*this, error); });
    }
}

void KNNPublicPageProfileModel::didCancelLoad() {
    setIsLoadding(false);
    tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidCancelLoad(*this); });
}

void KNNPublicPageProfileModel::dealResult(const base::Value& reply) {
    // The reply is kept as the result even when it is no dictionary; only the lists go unfilled
    // then.
    setResult(reply);
    if (!reply.isDictionary()) {
        return;
    }
    for (auto [key, list] :
         {std::pair{"base_info", &basicInfo_}, {"detail_info", &detailInfo_}, {"contact_info", &contactInfo_}}) {
        if (auto rows = pageProfileRows(reply.find(key))) {
            *list = std::move(rows);
        }
    }
}

// Empties the lists in place, so whoever holds one from basicInfo() or its siblings sees it
// emptied too. Lists never filled stay null.
void KNNPublicPageProfileModel::clearData() {
    for (auto* list : {&basicInfo_, &detailInfo_, &contactInfo_}) {
        if (*list) {
            (*list)->clear();
        }
    }
}

bool KNNPublicPageProfileModel::isEmpty() const {
    return !pageProfileHasRows(basicInfo_) && !pageProfileHasRows(detailInfo_) && !pageProfileHasRows(contactInfo_);
}

// --- Section

bool KNNPublicPageProfileInfoSection::checkEnableShowSection(const std::shared_ptr<KNNProfileItems>& rows,
                                                             bool currentUserIsOwner) {
    // A copy, so clearing the model later does not empty a box already shown. Null rows count as
    // none.
    info_ = rows ? *rows : KNNProfileItems();
    KNNProfileSection::checkEnableShowSection(currentUserIsOwner);
    hasContent_ =
        std::any_of(info_.begin(), info_.end(), [](const KNNProfileItem& item) { return !item.value.empty(); });
    return isOwner_ || hasContent_;
}

void KNNPublicPageProfileInfoSection::layout(gfx::Point origin, double width) {
    isEnableEdit_ = isOwner_;
    // The callback gets the y where the rows begin and returns where they end. From 30, rows 20
    // and 35 high put lines at 50 and 85, and 85 is returned.
    layoutFrame(origin, width, title_, "", true, [&](double y) {
        for (const KNNProfileItem& item : info_) {
            if (item.value.empty()) {
                continue;
            }
            y += addMultiLineRow(y, width, item.name, item.value).height;
            addBottomLine(y);
        }
        return y;
    });
}

// --- View

void KNNPublicPageProfileView::load(const std::shared_ptr<KNNPublicPageProfileModel>& model) {
    // A repeated load lays the boxes out afresh rather than over the old ones.
    for (const auto& subview : std::vector<ui::ViewPtr>(subviews())) {
        // The loop walks a copy of the subviews, because removing one changes the list it came
        // from.
        subview->removeFromSuperview();
    }
    sections_.clear();
    setBackgroundColor(
        KCResManager::sharedInstance()->colorForKey("profileBackgroundColor").value_or(gfx::Color::white(0.95)));
    source_ = model;
    // Centres the boxes by the screen's width, not the view's: on a screen 320 wide, x is (320 -
    // 304) / 2 = 8.
    const double x = (gfx::Screen::size().width - kSectionWidth) / 2;
    double y = 0;
    if (model) {
        for (auto [title, rows] :
             std::array{std::pair{"基本信息", model->basicInfo()}, std::pair{"详细信息", model->detailInfo()},
                        std::pair{"联系信息", model->contactInfo()}}) {
            auto section = KNNPublicPageProfileInfoSection::create(title);
            // Passing false for the owner means a box appears only if a row has text. A skipped
            // box takes up neither height nor gap.
            if (!section->checkEnableShowSection(rows, false)) {
                continue;
            }
            section->layout(gfx::Point(x, y), kSectionWidth);
            addSubview(section);
            sections_.push_back(section);
            // Boxes 100 and 80 high start at 0 and 113 and leave y at 206, so the view's height
            // includes a gap below the last box. Without a model or any box it is 0.
            y += section->frame().height() + kSectionGap;
        }
    }
    gfx::Rect frame = this->frame();
    frame.size.height = y;
    setFrame(frame);
}
