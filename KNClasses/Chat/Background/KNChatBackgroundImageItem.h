#pragma once
// One recommended chat background template: its thumbnail and full picture addresses and where it stands for
// the member (in use, downloaded, not downloaded, downloading). The member's list of them is stored whole in
// the user defaults; each record as a dictionary under "status", "miniImageKey", "imageKey" and "image".
//
// A record; the background screens make, read and change it on the main thread.

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KNChatBackgroundImageItem {
public:
    enum Status : int32_t { kInUse = 0, kReady = 1, kNotDownloaded = 2, kDownloading = 3 };
    static constexpr int kDefaultCount = 5;
    // The one picture the default templates show until the server offers others.
    static constexpr std::string_view kDefaultTemplateUrl = "http://img.kelvor.com/chat/background/default.jpg";

    int32_t status = kNotDownloaded;
    std::string miniImageKey;
    std::string imageKey;
    gfx::ImagePtr image;

    base::Value encoded() const;
    static std::shared_ptr<KNChatBackgroundImageItem> decoded(const base::Value& record);

    using List = std::vector<std::shared_ptr<KNChatBackgroundImageItem>>;
    // The stored list (the store keeps one copy in memory, so the same records come back until it is saved).
    static List storedList();
    static void saveList(const List& list);
    // Five templates of the default picture, none downloaded.
    static List defaultList();
};

using KNChatBackgroundImageItemPtr = std::shared_ptr<KNChatBackgroundImageItem>;
