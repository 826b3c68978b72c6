#pragma once
// A public page as the pickers and page lists hold it: id, name, fan count, category, verified mark, head
// address, description, whether the member follows it and its link. Read from one page object of a reply,
// written back as such a dictionary, and archived (all but the link). Nothing here is edited or sent.

#include "platform/base/KeyedArchiver.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <string>

struct KCPageInfo : base::Archivable {
    int64_t pageId = 0;
    std::string pageName;
    int64_t fansNumber = 0;
    std::string classiFication;
    bool thepageChecked = false;
    // The head under "user_urls", else the one at the top of the object.
    std::string headURL;
    std::string desc;
    bool isFan = false;
    // The page's link under "user_urls" when not empty; neither written back nor archived.
    std::string flexURL;

    // A page object of a reply ("id", "page_name", "fans_count", "classification", "is_checked", "head_url",
    // "desc", "is_fan", "user_urls"); numbers may come as decimal texts, a missing key leaves the default.
    static KCPageInfo fromDictionary(const base::Value& page);
    // The same keys back, the head at the top level.
    base::Value encodeWithDictionary() const;

    std::string archiveClassName() const override { return "KCPageInfo"; }
    void encodeWithCoder(base::KeyedArchiver& coder) const override;

    bool operator==(const KCPageInfo& other) const;

protected:
    void readFrom(const base::Value& page);
};

// A followed page in the mention picker: the page and whether it is picked.
struct KCPageitem : KCPageInfo {
    bool selected = false;
    static KCPageitem fromDictionary(const base::Value& page);
    std::string archiveClassName() const override { return "KCPageitem"; }
};
