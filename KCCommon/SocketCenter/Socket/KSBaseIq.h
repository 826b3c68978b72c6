#pragma once
// Queries on the chat connection and their result callbacks. A caller fills a query, adds result blocks and
// hands it to the control centre, which gives it an id, registers it in the query store and writes it. The
// blocks then run once: with the reply's result, or with a null value when no reply came in time; never
// after cancel().
//
// The small query kinds share this file with their base.

#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class KSBaseIq {
public:
    using ResultBlock = std::function<void(const base::Value& result)>;

    virtual ~KSBaseIq() = default;

    // A block added later runs earlier.
    void onResult(ResultBlock block);
    void onResultXml(ResultBlock block);
    void runBlock(const base::Value& result);
    void runBlockXml(const base::Value& result);
    // Later replies and time-outs call nothing.
    void cancel();

    std::string iqid() const;
    void setIqid(std::string iqid);

private:
    // Recursive: a result block may cancel its own query.
    mutable std::recursive_mutex mutex_;
    std::string iqid_;
    std::vector<ResultBlock> resultBlocks_;
    std::vector<ResultBlock> resultBlocksXml_;
};

// The newest messages of one conversation.
class KSLatestMsgs : public KSBaseIq {
public:
    bool isMuc = false;
    std::string uidorroomid;
    int64_t lmax_msgid = 0;
    int64_t msgCount = 0;
    uint32_t queryLatestMsgsFrom = 0;
};

// Older messages of one conversation, before a message key.
class KSHistoryMsgs : public KSBaseIq {
public:
    bool isMuc = false;
    std::string uidorroomid;
    int64_t msgid = 0; // written unsigned
    int64_t msgCount = 0;
};

// The newest messages of every conversation.
class KSLatestUserMessagesIq : public KSBaseIq {
public:
    int64_t messageCount = 0;
};

// A command to a public account.
class KSChatPublicAccountCommandIq : public KSBaseIq {
public:
    std::string fromUserId;
    std::string action;
    std::string content;
    std::string publicAccountUserId;
};

// Whether messages from strangers are refused: the reply's "blockvalue_value" ("1": refused), "error" when
// the server refused the query.
class KSGetBlockStranger : public KSBaseIq {};

class KSSetBlockStranger : public KSBaseIq {
public:
    bool isBlock = false;
};
