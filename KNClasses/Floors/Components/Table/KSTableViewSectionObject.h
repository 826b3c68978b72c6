#pragma once
// One section of a KSTableViewSectionedDataSource: its row objects, header and footer texts, and an object
// of the owner's.

#include "KNClasses/Floors/Components/Table/KSTableObject.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class KSTableViewSectionObject {
public:
    static std::shared_ptr<KSTableViewSectionObject> create() { return std::make_shared<KSTableViewSectionObject>(); }

    // The header title, also the section's index letter.
    const std::optional<std::string>& letter() const { return letter_; }
    void setLetter(std::optional<std::string> letter) { letter_ = std::move(letter); }
    // A longer title for the owner; not shown.
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    const std::shared_ptr<void>& userInfo() const { return userInfo_; }
    void setUserInfo(std::shared_ptr<void> userInfo) { userInfo_ = std::move(userInfo); }
    std::vector<KSObjectPtr>& items() { return items_; }
    const std::vector<KSObjectPtr>& items() const { return items_; }
    void setItems(std::vector<KSObjectPtr> items) { items_ = std::move(items); }
    const std::optional<std::string>& footerTitle() const { return footerTitle_; }
    void setFooterTitle(std::optional<std::string> footerTitle) { footerTitle_ = std::move(footerTitle); }

private:
    std::optional<std::string> letter_;
    std::optional<std::string> title_;
    std::shared_ptr<void> userInfo_;
    std::vector<KSObjectPtr> items_;
    std::optional<std::string> footerTitle_;
};

using KSTableViewSectionObjectPtr = std::shared_ptr<KSTableViewSectionObject>;
