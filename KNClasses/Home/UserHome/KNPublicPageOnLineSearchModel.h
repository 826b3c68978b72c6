#pragma once
// Public pages the server finds for a text: "page/search", 10 a page, the page dictionaries in reply order,
// each further page appended until the rows reach the server's count.
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNModel.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNPublicPageOnLineSearchModel final : public KNModel {
public:
    static constexpr std::string_view kMethod = "page/search";

    // Without a text the query has no keyword.
    static std::shared_ptr<KNPublicPageOnLineSearchModel> initWithKeyWord(const std::optional<std::string>& keyWord);
    KNPublicPageOnLineSearchModel();

    const std::string& keyWord() const { return keyWord_; }

    // Without touching the base's loading flag.
    void didStartLoad() override;
    void didFinishLoad(const base::Value& reply) override;
    void didFailLoadWithError(const KCError& error) override;
    void didCancelLoad() override;

private:
    std::string keyWord_;
    base::SequenceChecker sequence_;
};
