#pragma once
// The framed blocks of the profile page, one per part of the profile: friends, basic information, schools,
// work, contact ways and interests. KNNProfileSection builds the header, the rows, the separator lines and
// the frame; each block decides whether it is shown, lays out its rows and reports taps. Only the member's
// own profile shows the edit controls; an owner's section without content shows the placeholder row.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNView.h"
#include "KNClasses/Home/UserHome/KNNProfileModel.h"
#include "KNClasses/Home/UserHome/KNNProfileRows.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KNNProfileSection : public KNView {
public:
    static constexpr std::string_view kPlaceholder = "资料还不完整哦，快快完善吧";

    explicit KNNProfileSection(const gfx::Rect& frame = {});

    bool isOwner() const { return isOwner_; }
    bool isEnableEdit() const { return isEnableEdit_; }
    bool hasContent() const { return hasContent_; }
    const std::shared_ptr<ui::ImageView>& backgroundImageView() const { return backgroundImageView_; }
    // The edit request of the section's tag (1 basic to 5 interests).
    void setOnEdit(std::function<void(int32_t tag)> onEdit) { onEdit_ = std::move(onEdit); }
    // The friends rows: 1 the member's friends, 2 the shared ones.
    void setOnFriends(std::function<void(int32_t kind)> onFriends) { onFriends_ = std::move(onFriends); }
    // Stores the owner flag and tells whether the section is shown (a section's own test of its data).
    virtual bool checkEnableShowSection(bool currentUserIsOwner);
    // Builds the rows and takes the frame at the origin, the width wide.
    virtual void layout(gfx::Point origin, double width) = 0;
    // The header's button, when the section shows one.
    const ui::ButtonPtr& editButton() const { return editButton_; }
    const std::shared_ptr<KNNProfileHeader>& header() const { return header_; }

    // --- Building
    double addHeader(double width, std::string_view title, gfx::ImagePtr image, gfx::ImagePtr highlighted);
    ui::ViewPtr addBottomLine(double y);
    double addDefaultRowWithTitle(std::string_view text, double top, double width);
    double addSingleLineRow(double top, double width, std::string_view left, std::string_view right);
    gfx::Size addMultiLineRow(double top, double width, std::string_view left, std::string_view right);
    virtual void OnClickEdit() {}
    // The tag of the section's edit request (0 for none), also its edit button's tag.
    virtual int32_t sectionTag() const { return 0; }

protected:
    // The common frame: header and its line, then the rows (each followed by a line, the last one taken off
    // again), or the placeholder for an owner's empty editable section; then frame and background.
    void layoutFrame(gfx::Point origin, double width, std::string_view title, std::string_view editImage, bool drawRows,
                     const std::function<double(double top)>& rows);
    void askToEdit(int32_t tag) const;
    void tellFriends(int32_t kind) const;

    bool isOwner_ = false;
    bool isEnableEdit_ = false;
    bool hasContent_ = false;

private:
    std::shared_ptr<ui::ImageView> backgroundImageView_;
    std::shared_ptr<KNNProfileHeader> header_;
    ui::ButtonPtr editButton_;
    ui::ViewPtr lastLine_;
    std::function<void(int32_t)> onEdit_;
    std::function<void(int32_t)> onFriends_;
};

class KNNProfileFriendsInfoSection : public KNNProfileSection {
public:
    KNNProfileFriendsInfoSection(std::shared_ptr<KNNProfileModel> source, bool enableEdit);
    static std::shared_ptr<KNNProfileFriendsInfoSection> create(std::shared_ptr<KNNProfileModel> source,
                                                                bool enableEdit) {
        return KNView::make<KNNProfileFriendsInfoSection>(std::move(source), enableEdit);
    }
    void setUid(int64_t uid) { uid_ = uid; }
    void setIsFriend(bool isFriend) { isFriend_ = isFriend; }
    void setIsNearbyPerson(bool nearby) { isNearbyPerson_ = nearby; }
    void layout(gfx::Point origin, double width) override;
    const std::vector<std::shared_ptr<KNNProfileRow>>& rows() const { return rows_; }

private:
    std::shared_ptr<KNNProfileModel> source_;
    int64_t uid_ = 0;
    bool isFriend_ = false;
    bool isNearbyPerson_ = false;
    std::vector<std::shared_ptr<KNNProfileRow>> rows_;
};

class KNNProfileBasicInfoSection : public KNNProfileSection {
public:
    explicit KNNProfileBasicInfoSection(std::shared_ptr<KNNProfileItems> data) : data_(std::move(data)) {}
    bool checkEnableShowSection(bool currentUserIsOwner) override;
    void layout(gfx::Point origin, double width) override;
    void OnClickEdit() override { askToEdit(1); }
    int32_t sectionTag() const override { return 1; }

private:
    std::shared_ptr<KNNProfileItems> data_;
};

class KNNProfileSchoolInfoSection : public KNNProfileSection {
public:
    explicit KNNProfileSchoolInfoSection(std::shared_ptr<KNNSchoolLists> data) : data_(std::move(data)) {}
    bool checkEnableShowSection(bool currentUserIsOwner) override;
    void layout(gfx::Point origin, double width) override;
    void OnClickEdit() override { askToEdit(2); }
    int32_t sectionTag() const override { return 2; }
    // At least one school with a name and an id above 0.
    static bool checkValidForSchoolArray(const std::vector<KNNSchoolItem>& schools);

private:
    std::shared_ptr<KNNSchoolLists> data_;
};

class KNNProfileWorkInfoSection : public KNNProfileSection {
public:
    explicit KNNProfileWorkInfoSection(std::shared_ptr<KNNWorkPlaces> data) : data_(std::move(data)) {}
    bool checkEnableShowSection(bool currentUserIsOwner) override;
    void layout(gfx::Point origin, double width) override;
    void OnClickEdit() override { askToEdit(3); }
    int32_t sectionTag() const override { return 3; }
    // "2008年9月--2012年6月", "2010年--至今"; empty without a join year.
    static std::string periodText(const KNNWorkPlaceItem& place);

private:
    std::shared_ptr<KNNWorkPlaces> data_;
};

class KNNProfileContactInfoSection : public KNNProfileSection {
public:
    explicit KNNProfileContactInfoSection(std::shared_ptr<KNNContactWays> data) : data_(std::move(data)) {}
    bool checkEnableShowSection(bool currentUserIsOwner) override;
    void layout(gfx::Point origin, double width) override;
    void OnClickEdit() override { askToEdit(4); }
    int32_t sectionTag() const override { return 4; }

private:
    std::shared_ptr<KNNContactWays> data_;
};

class KNNProfileInterestSection : public KNNProfileSection {
public:
    explicit KNNProfileInterestSection(std::shared_ptr<KNNInterestLists> data) : data_(std::move(data)) {}
    bool checkEnableShowSection(bool currentUserIsOwner) override;
    void layout(gfx::Point origin, double width) override;
    void OnClickEdit() override { askToEdit(5); }
    int32_t sectionTag() const override { return 5; }
    // How many leading characters of the text fit the limit, a character below U+0080 weighing 1, any other 2.
    static size_t lengthOfString(std::string_view text, size_t limit);
    // The first n items, each cut to the limit, joined by ",".
    static std::string formateInterestArray(const std::vector<std::string>& items, size_t n, size_t limit);

private:
    std::shared_ptr<KNNInterestLists> data_;
};
