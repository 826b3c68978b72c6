#pragma once
// The place a feed was published at, its name laid out as a title line for the cell width.

#include "KNClasses/Floors/RichText/KNNCustomRichText.h"

#include <cstdint>
#include <memory>
#include <string>

class KNNNewsFeedPlace {
public:
    static constexpr std::string_view kFontKey = "_newsFeedPosition";
    static constexpr double kLineSpace = 4.0;

    // Lays the name out again for another width.
    void relayoutWithWidth(double width);

    int64_t placeId() const { return placeId_; }
    void setPlaceId(int64_t id) { placeId_ = id; }
    const std::string& pid() const { return pid_; }
    void setPid(std::string pid) { pid_ = std::move(pid); }
    const std::shared_ptr<KNNCustomRichText>& name() const { return name_; }
    void setName(std::shared_ptr<KNNCustomRichText> name) { name_ = std::move(name); }
    int64_t longitude() const { return longitude_; }
    void setLongitude(int64_t value) { longitude_ = value; }
    int64_t latitude() const { return latitude_; }
    void setLatitude(int64_t value) { latitude_ = value; }

private:
    int64_t placeId_ = 0;
    std::string pid_;
    std::shared_ptr<KNNCustomRichText> name_;
    int64_t longitude_ = 0;
    int64_t latitude_ = 0;
};
