#pragma once
// The profile sub-page of a member's home: the member's details ("user/getInfo") in five sections, basic
// information (1), schools (2), work places (3), contact ways (4) and interests (5), each a list of label and
// value rows; and from the profile summary the friend counts, the friendship, a pending request and the
// newest photos.
//
// Main thread only.

#include "KNClasses/Shell/Lists/KNModel.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class KNNProfileModel : public KNModel {
public:
    static constexpr std::string_view kMethod = "user/getInfo";

    struct Section {
        int32_t tag = 0;
        std::string title;
        std::vector<std::pair<std::string, std::string>> rows;
        // What the section's editor starts from: the reply's entries of the section.
        base::Value data;
    };

    static std::shared_ptr<KNNProfileModel> create() { return std::make_shared<KNNProfileModel>(); }
    KNNProfileModel();

    void loadWithUid(int64_t uid);
    int64_t uid() const { return uid_; }
    // The profile summary's counts and flags.
    void parseData(const base::Value& profile);
    // The sections of a "user/getInfo" reply; empty sections are left out unless kept (the member's own
    // profile, where each section can be filled in).
    static std::vector<Section> sectionsOf(const base::Value& info, bool keepEmpty = false);
    void didFinishLoad(const base::Value& reply) override;
    bool isEmpty() const;
    void clearData() { sections_.clear(); }

    const std::vector<Section>& sections() const { return sections_; }
    int64_t friendCount() const { return friendCount_; }
    int64_t shareFriendCount() const { return shareFriendCount_; }
    bool isFriend() const { return isFriend_; }
    bool hasRequest() const { return hasRequest_; }
    const base::Array& newestPhotoItems() const { return newestPhotoItems_; }

private:
    int64_t uid_ = 0;
    std::vector<Section> sections_;
    int64_t friendCount_ = 0;
    int64_t shareFriendCount_ = 0;
    bool isFriend_ = false;
    bool hasRequest_ = false;
    base::Array newestPhotoItems_;
};
