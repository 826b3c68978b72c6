#pragma once
// A mention: "@name(12345)" shows as "@name", linked to the member's home page ("zuzo://userid/12345").

#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupBase.h"

#include <string>

class KNNMarkupAT : public KNNMarkupBase {
public:
    static constexpr std::string_view kScheme = "zuzo";

    void prepareMarkupForLabel(KNNMarkupLabelTarget& label) const override;
    void attributingWithText(KNNMarkupTextTarget& text) const override;
    // "zuzo://userid/<userId>".
    std::string linkUrl() const;

    const std::string& userId() const { return userId_; }
    void setUserId(std::string id) { userId_ = std::move(id); }

private:
    std::string userId_;
};
