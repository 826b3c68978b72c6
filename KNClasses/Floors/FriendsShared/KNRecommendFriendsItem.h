#pragma once
// A person proposed to the member: an address-book match, a server recommendation or a contact still to be
// invited (a phone number and no account). A visitor's row shows the latest status or up to two photos under
// the name; the record works out that row's layout kind and height.
//
// A record; the friend screens make it from a reply or a contact and read it on the main thread.

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct KNRecommendFriendItemStatus {
    int32_t commentCount = 0;
    std::optional<std::string> content;

    static KNRecommendFriendItemStatus statusWithDic(const base::Value& status);
};

struct KNRecommendFriendItemPhoto {
    int32_t commentCount = 0;
    int32_t album_id = 0;
    int32_t img_large_height = 0;
    int32_t img_large_width = 0;
    int32_t view_count = 0;
    std::optional<std::string> caption;
    std::optional<std::string> img_head;
    std::optional<std::string> img_main;
    std::optional<std::string> img_large;

    static KNRecommendFriendItemPhoto photoWithDic(const base::Value& photo);
};

class KNRecommendFriendsItem {
public:
    // Layout kinds of the visitor row.
    static constexpr int32_t kNoPhotos = 0;
    static constexpr int32_t kCaptionedPhotos = 1;
    static constexpr int32_t kPlainPhotos = 2;
    static constexpr double kStatusWidth = 250;
    static constexpr double kStatusFontSize = 14;
    static constexpr int kStatusMaxLines = 3;

    static std::shared_ptr<KNRecommendFriendsItem> initWithDictionary(const base::Value& person);

    // The text under the name of a person with photos: the first photo whose caption is not the empty text
    // (kind 1), else none (kind 2). No photos: none, and the kind stays.
    std::optional<std::string> captionForRmdFriendPhotos();
    // The caption or status text's height, at most three lines; 0 without a text.
    double heightForRmdFriendStatus();
    // The visitor row's height: 51, 180 or 186 points by kind, with the text's height.
    double heightForCell();

    std::optional<int64_t> userId; // none for a contact without an account
    std::optional<std::string> userName;
    std::optional<std::string> headURL;
    std::optional<std::string> tinyURL;
    std::optional<std::string> mainURL;
    std::optional<std::string> flexurl;
    std::optional<KNRecommendFriendItemStatus> status;
    int32_t origin = 0;
    std::optional<std::string> phoneNumber;
    bool isAdded = false;
    bool isNew = false;
    std::vector<KNRecommendFriendItemPhoto> photos;
    int32_t height = kNoPhotos;
    int32_t sharedFriendsCount = 0;
    std::string gender;
    std::optional<std::string> type;
};
