#pragma once
// One recommended application of a recommendation card: what the card shows and how the device tells
// whether it is installed (its scheme URL).

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>

class KNNAppsRecomendItem {
public:
    KNNAppsRecomendItem() = default;
    // initWithDictionary: texts through the lenient dictionary reading (a number gives its text).
    explicit KNNAppsRecomendItem(const base::Value& dictionary);

    const std::string& appName() const { return appName_; }
    const std::string& title() const { return title_; }
    const std::string& imageUrl() const { return imageUrl_; }
    int32_t downloadCount() const { return downloadCount_; }
    int32_t displayOrder() const { return displayOrder_; }
    const std::string& schemeUrl() const { return schemeUrl_; }
    const std::string& iosDownloadUrl() const { return iosDownloadUrl_; }
    const std::string& actionLink() const { return actionLink_; }
    const std::string& recommendMsg() const { return recommendMsg_; }
    const std::string& buttonMsg() const { return buttonMsg_; }
    const std::string& appUrl() const { return appUrl_; }
    const std::optional<std::string>& actionName() const { return actionName_; }
    const std::optional<std::string>& subTitle() const { return subTitle_; }
    const std::optional<std::string>& description() const { return description_; }

private:
    std::string appName_;
    std::string title_;
    std::string imageUrl_;
    int32_t downloadCount_ = 0;
    int32_t displayOrder_ = 0;
    std::string schemeUrl_;
    std::string iosDownloadUrl_;
    std::string actionLink_;
    std::string recommendMsg_;
    std::string buttonMsg_;
    std::string appUrl_;
    std::optional<std::string> actionName_;
    std::optional<std::string> subTitle_;
    std::optional<std::string> description_;
};
