#pragma once
// The paged comments of one object (album, photo, blog, share, status, check-in, place review, want-to-go
// entry, message board or voice status), twenty a page. One table keyed by the comment kind gives the list
// method, the names of the id parameters for reading and writing, the reply's list key and the title.
//
// A page is parsed on a worker from a snapshot of the comments held, then swapped in on the main thread with
// the observers' tables detached (KNCommentListObserver). Comments are held oldest first (each page comes
// newest first and goes in front); message-board entries keep the server's order.
//
// Main thread, but for the parsing it starts.

#include "KNClasses/Floors/NewsFeedShared/KNNCommentItem.h"

#include "KNClasses/Floors/Lists/KNPageModel.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the comment model asks of a screen besides KNModelDelegate.
class KNCommentListObserver {
public:
    virtual ~KNCommentListObserver() = default;
    virtual void setTableViewDelegate(bool attached) = 0;
};

class KNCommentListModel : public KNPageModel {
public:
    using Comments = std::vector<std::shared_ptr<KNNCommentItem>>;

    static constexpr int32_t kCommentPageSize = 20;
    static constexpr int32_t kGossipKind = 8;

    // methodType 0 write, 1 read; fieldType 0 the id key, 1 the user key. Nothing for kinds without a list.
    static std::optional<std::string_view> fieldName(int32_t commentType, int32_t methodType, int32_t fieldType);
    static std::optional<std::string_view> methodNameFromCommentType(int32_t commentType);
    static std::string_view getListKeyFromType(int32_t commentType);
    static std::string_view titleFromCommentType(int32_t commentType);
    // Whether a comment with the same id lies in a list ordered by time, ascending or descending.
    static bool isCommentObjectExit(const KNNCommentItem& comment, const Comments& ascending);
    static bool isGossipObjectExit(const KNNCommentItem& comment, const Comments& descending);

    static std::shared_ptr<KNCommentListModel> create(const base::Value& param) {
        auto model = std::make_shared<KNCommentListModel>();
        model->initWithParam(param);
        return model;
    }
    void initWithParam(const base::Value& param);

    void didFinishLoad(const base::Value& reply) override;

    // The held comments, oldest first (message boards: as the server sent them).
    Comments comments() const;
    int32_t commentType() const { return commentType_; }
    const std::string& userId() const { return userId_; }
    const std::string& objectId() const { return id_; }
    int32_t newsFeedType() const { return newsFeedType_; }
    void setNewsFeedType(int32_t type) { newsFeedType_ = type; }

private:
    void applyPage(const base::Value& reply, Comments comments, bool listPresent);
    void tellObservers(bool attached);

    int32_t commentType_ = -1;
    std::string userId_;
    std::string id_;
    int32_t newsFeedType_ = 0;
    // Bumped by every load, so a page parsed for an earlier load is dropped.
    uint64_t generation_ = 0;
    base::SequenceChecker sequence_;
};
