#pragma once
// The client footer of a feed: the client or page it was sent from, laid out to follow the time on its line.

#include "KNClasses/Floors/RichText/KNNCustomRichText.h"

#include <cstdint>
#include <memory>
#include <string>

class KNNNewsFeedTerminal {
public:
    // Measured with the font the header draws it in: measured with the larger list font, a client name that
    // fits beside the time wrapped, and the one-line label cut its end.
    static constexpr std::string_view kFontKey = "_newsFeedTimeAndDeviceDescribe";
    static constexpr double kLineSpace = 5.0;

    // Lays the name out again for another width.
    void relayoutWithWidth(double width);

    const std::shared_ptr<KNNCustomRichText>& name() const { return name_; }
    void setName(std::shared_ptr<KNNCustomRichText> name) { name_ = std::move(name); }
    int32_t type() const { return type_; }
    void setType(int32_t type) { type_ = type; }
    int64_t pageId() const { return pageId_; }
    void setPageId(int64_t id) { pageId_ = id; }
    const std::string& url() const { return url_; }
    void setUrl(std::string url) { url_ = std::move(url); }

private:
    std::shared_ptr<KNNCustomRichText> name_;
    int32_t type_ = 0;
    int64_t pageId_ = 0;
    std::string url_;
};
