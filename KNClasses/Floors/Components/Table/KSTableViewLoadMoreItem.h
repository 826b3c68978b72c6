#pragma once
// The row that loads more rows when it is tapped or scrolled into reach (see KSTableViewController). It is
// no KSTableViewItem: it has no model object. Setters announce "isLoading" and "title".

#include "KNClasses/Floors/Components/Table/KSTableObject.h"

#include <memory>
#include <string>

class KSTableViewLoadMoreItem : public KSTableObject {
public:
    // Not loading.
    static std::shared_ptr<KSTableViewLoadMoreItem> itemWithTitle(std::string title);

    // A load started from this row is under way; its cell spins.
    bool isLoading() const { return isLoading_; }
    void setIsLoading(bool loading);
    const std::string& title() const { return title_; }
    void setTitle(std::string title);

private:
    bool isLoading_ = false;
    std::string title_;
};
