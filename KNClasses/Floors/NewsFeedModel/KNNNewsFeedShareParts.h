#pragma once
// The two layers of a feed that passes something on: the sharer's own words, and who owns the shared object
// (its name, user id and the object's id). Shared-item kinds take it in beside KNNNewsFeedItemBase.

#include "KNClasses/Floors/RichText/KNNCustomRichText.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <string>

class KNNNewsFeedShareParts {
public:
    static constexpr std::string_view kSharerFontKey = "_newsFeedSelfStatus";
    static constexpr std::string_view kSharedTextFontKey = "_newsFeedShareTargetStatus";
    // Shared objects are drawn in a box this much narrower than the sharer's words.
    static constexpr double kSharedInset = 11;

    // The sharer's words in a share dictionary: "forward_comment", else "comment".
    static std::string sharerWords(const base::Value& share);

    const std::shared_ptr<KNNCustomRichText>& forwardComments() const { return forwardComments_; }
    void setForwardComments(std::shared_ptr<KNNCustomRichText> text) { forwardComments_ = std::move(text); }
    const std::string& sourceUserName() const { return sourceUserName_; }
    void setSourceUserName(std::string name) { sourceUserName_ = std::move(name); }
    int64_t sourceID() const { return sourceID_; }
    void setSourceID(int64_t id) { sourceID_ = id; }
    int64_t sourceOwnerID() const { return sourceOwnerID_; }
    void setSourceOwnerID(int64_t id) { sourceOwnerID_ = id; }

protected:
    ~KNNNewsFeedShareParts() = default;

private:
    std::shared_ptr<KNNCustomRichText> forwardComments_;
    std::string sourceUserName_;
    int64_t sourceID_ = 0;
    int64_t sourceOwnerID_ = 0;
};
