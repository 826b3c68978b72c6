#pragma once
// A public page's profile: its own description in up to three titled boxes (basic, detailed and contact
// information), each a list of label and text rows as "page/getInfo" gives them. The model asks for the three
// lists; the view stacks one box per list that has a row with text, 13 points apart, 304 points wide.
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNModel.h"
#include "KNClasses/Floors/Shell/Screens/KNView.h"
#include "KNClasses/Home/UserHome/KNNProfileModel.h"
#include "KNClasses/Home/UserHome/KNNProfileSections.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KNNPublicPageProfileModel : public KNModel {
public:
    static constexpr std::string_view kMethod = "page/getInfo";
    static constexpr std::string_view kFields = "base_info,detail_info,contact_info";

    static std::shared_ptr<KNNPublicPageProfileModel> create() { return std::make_shared<KNNPublicPageProfileModel>(); }
    KNNPublicPageProfileModel();

    void loadWithPageId(int64_t pageId);
    void setReqForUserInfo(int64_t pageId);
    // Replaces each list the reply carries with its rows that have both a label and a text.
    void dealResult(const base::Value& reply);
    void didStartLoad() override;
    void didFinishLoad(const base::Value& reply) override;
    void didFailLoadWithError(const KCError& error) override;
    void didCancelLoad() override;
    // Empties the three lists.
    void clearData();
    bool isEmpty() const;

    int64_t pageId() const { return pageId_; }
    const std::shared_ptr<KNNProfileItems>& basicInfo() const { return basicInfo_; }
    const std::shared_ptr<KNNProfileItems>& detailInfo() const { return detailInfo_; }
    const std::shared_ptr<KNNProfileItems>& contactInfo() const { return contactInfo_; }

private:
    int64_t pageId_ = 0;
    std::shared_ptr<KNNProfileItems> basicInfo_;
    std::shared_ptr<KNNProfileItems> detailInfo_;
    std::shared_ptr<KNNProfileItems> contactInfo_;
};

// One titled box of rows; never editable.
class KNNPublicPageProfileInfoSection : public KNNProfileSection {
public:
    static std::shared_ptr<KNNPublicPageProfileInfoSection> create(std::string title) {
        auto section = KNView::make<KNNPublicPageProfileInfoSection>();
        section->title_ = std::move(title);
        return section;
    }
    const std::string& title() const { return title_; }
    const KNNProfileItems& info() const { return info_; }
    using KNNProfileSection::checkEnableShowSection;
    // Keeps the rows; shown for an owner or when a row has text.
    bool checkEnableShowSection(const std::shared_ptr<KNNProfileItems>& rows, bool currentUserIsOwner);
    void layout(gfx::Point origin, double width) override;

private:
    std::string title_;
    KNNProfileItems info_;
};

class KNNPublicPageProfileView : public KNView {
public:
    static constexpr double kSectionWidth = 304;
    static constexpr double kSectionGap = 13;

    static std::shared_ptr<KNNPublicPageProfileView> create(const gfx::Rect& frame) {
        return KNView::make<KNNPublicPageProfileView>(frame);
    }
    explicit KNNPublicPageProfileView(const gfx::Rect& frame = {}) : KNView(frame) {}

    void setRowMargin(int32_t margin) { rowMargin_ = margin; }
    const std::shared_ptr<KNNPublicPageProfileModel>& source() const { return source_; }
    // Lays the boxes out again from the model; the height follows them.
    void load(const std::shared_ptr<KNNPublicPageProfileModel>& model);
    const std::vector<std::shared_ptr<KNNPublicPageProfileInfoSection>>& sections() const { return sections_; }

private:
    int32_t rowMargin_ = 0;
    std::shared_ptr<KNNPublicPageProfileModel> source_;
    std::vector<std::shared_ptr<KNNPublicPageProfileInfoSection>> sections_;
};
