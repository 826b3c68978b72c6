#pragma once
// Sends the photo or voice file of one outgoing chat message to the API as a signed multipart post
// ("photos/uploadOnly" or "talk/voiceUploadBin2", the file as part "data") and reports done (the reply),
// failure (an error with a code) and progress (bytes sent, bytes in total). Photos and voices each go one at
// a time, in the order they were started.
//
// Main thread: blocks are called there; callers hop to their own queue.

#include "KCCommon/SocketCenter/KSChatMessage.h"

#include "platform/base/Value.h"
#include "platform/net/Error.h"
#include "platform/base/SequenceChecker.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class NetvaneOperation;

class KSChatMediaUploader : public std::enable_shared_from_this<KSChatMediaUploader> {
public:
    static constexpr std::string_view kQueueErrorDomain = "KVDedidChatMessageQueue";
    static constexpr std::string_view kApiErrorDomain = "KSAPIErrorDomain";

    // Looks at the message's last element: a photo (its largeUrl) or a voice (its audioUrl); nullptr for
    // anything else.
    static std::shared_ptr<KSChatMediaUploader> create(const KSChatMessage& message);
    ~KSChatMediaUploader();

    std::function<void(const base::Value& reply)> doneBlock;
    std::function<void(const net::Error& error)> failedBlock;
    std::function<void(int64_t sent, int64_t total)> uploadProgressBlock;

    void start();
    void cancel();

    const std::string& methodName() const { return methodName_; }
    // 1 photo, 0 voice.
    int contentType() const { return contentType_; }
    const base::Dictionary& paramDic() const { return paramDic_; }

    // For tests: waits until no upload is queued or running.
    static void resetForTesting();

private:
    KSChatMediaUploader() = default;
    void finished(const std::shared_ptr<NetvaneOperation>& operation);

    std::string methodName_;
    int contentType_ = 0;
    int64_t totalDataLength_ = 0;
    int64_t totalSendDataLength_ = 0;
    std::optional<net::Error> paramError_;
    base::Dictionary paramDic_;
    base::Bytes uploadData_;
    std::shared_ptr<NetvaneOperation> dataRequest_;
    base::SequenceChecker sequence_;
};
