/*
 * Turns a message's photo or voice file into one signed POST and feeds it through a lane shared by
 * all uploaders of that kind. create() gathers the parameters and the file bytes, start() builds
 * the operation and queues it, and the operation's callbacks free the lane before they report to
 * the uploader's blocks. The lanes are process-wide and can outlive an uploader, so callbacks
 * reach it through weak pointers. Set the blocks before start(), which can already report a
 * failure inside the call.
 */
#include "KCCommon/SocketCenter/KSChatMediaUploader.h"

#include "KCCommon/SocketCenter/KSBasicContentElements.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KSToolHelper.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KCCommon/Netvane/NetvaneOperation.h"
#include "core/KCConfig.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>

namespace {

// One upload at a time per kind: the next starts when the running one ends.
struct UploadLane {
    std::deque<std::shared_ptr<NetvaneOperation>> waiting;
    std::shared_ptr<NetvaneOperation> running;
};

struct Lanes {
    std::shared_ptr<NetvaneEngine> engine = std::make_shared<NetvaneEngine>();
    UploadLane lanes[2]; // 0 voice, 1 photo
};

Lanes& lanes() {
    static base::NoDestructor<Lanes> instance;
    static const base::ResetRegistry::Registration reset("KSChatMediaUploader", [] { *instance = Lanes(); });
    return *instance;
}

void startNext(int kind) {
    auto& lane = lanes().lanes[kind];
    if (lane.running || lane.waiting.empty()) {
        return;
    }
    // Marked as running before the engine gets it, so a nested call to startNext sees the lane as
    // taken and cannot start a second upload.
    lane.running = lane.waiting.front();
    lane.waiting.pop_front();
    lanes().engine->enqueueOperation(lane.running);
}

// Takes the operation out of its lane whether it was running or still waiting, then tries the next
// one. With A running and B and C waiting, finishing A starts B, while dropping B leaves A running
// and C next.
void laneDone(int kind, const std::shared_ptr<NetvaneOperation>& operation) {
    auto& lane = lanes().lanes[kind];
    if (lane.running == operation) {
        lane.running.reset();
    }
    std::erase(lane.waiting, operation);
    startNext(kind);
}

} // namespace

// Returns nullptr only when the last element is neither photo nor voice, or there is none. A
// missing or unreadable file still gives an uploader; the error waits in paramError_ until start()
// reports it.
std::shared_ptr<KSChatMediaUploader> KSChatMediaUploader::create(const KSChatMessage& message) {
    const auto element = message.lastElement();
    std::optional<std::string> path;
    auto uploader = std::shared_ptr<KSChatMediaUploader>(new KSChatMediaUploader());
    if (const auto photo = std::dynamic_pointer_cast<KSPhotoElement>(element)) {
        uploader->contentType_ = 1;
        uploader->methodName_ = "photos/uploadOnly";
        path = photo->largeUrl();
        if (photo->watermarkText()) {
            uploader->paramDic_.set("watermarkinfo", base::Value(*photo->watermarkText()));
        }
    } else if (const auto voice = std::dynamic_pointer_cast<KSAudioElement>(element)) {
        uploader->contentType_ = 0;
        uploader->methodName_ = "talk/voiceUploadBin2";
        path = voice->audioUrl();
        uploader->paramDic_.set("vid", base::Value("123"));
        uploader->paramDic_.set("seqid", base::Value("1"));
        uploader->paramDic_.set("mode", base::Value("end"));
        uploader->paramDic_.set("playtime", base::Value(std::to_string(voice->audioDuration())));
    } else {
        return nullptr;
    }
    const std::string file = path.value_or(std::string());
    std::error_code ec;
    // The error_code overload is used so that a path that cannot be examined counts as a missing
    // file instead of throwing.
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) {
        uploader->paramError_ =
            net::Error(std::string(kQueueErrorDomain), 1,
                       base::Dictionary{{"NSLocalizedDescription", base::Value("文件不存在:" + file)}});
    } else {
        std::ifstream in(file, std::ios::binary);
        // The whole file is read into memory here, so changes to it between create() and start()
        // do not affect what is sent.
        uploader->uploadData_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            uploader->paramError_ =
                net::Error(std::string(kQueueErrorDomain), 2,
                           base::Dictionary{{"NSLocalizedDescription", base::Value("读取文件数据失败:" + file)}});
        }
        uploader->totalDataLength_ = static_cast<int64_t>(uploader->uploadData_.size());
    }
    // The target id as a number: 64 bits, so ids above 32 bits reach the server whole.
    uploader->paramDic_.set("toid", base::Value(std::strtoll(message.targetUserId().c_str(), nullptr, 10)));
    const auto config = KCConfig::globalConfig();
    uploader->paramDic_.set("api_key", base::Value(config->apiKey()));
    uploader->paramDic_.set("call_id",
                            base::Value(std::to_string(static_cast<int64_t>(std::floor(base::Clock::currentNow())))));
    uploader->paramDic_.set("client_info", base::Value(config->clientInfo()));
    uploader->paramDic_.set("v", base::Value("1.0"));
    uploader->paramDic_.set("session_key", base::Value(KCMainUser::sharedInstance()->sessionKey()));
    uploader->paramDic_.set("uni_qid", base::Value(config->udid()));
    uploader->paramDic_.set("format", base::Value("json"));
    uploader->paramDic_.set("compression", base::Value("gz"));
    // The signature comes last because it is computed from the parameters set so far; one added or
    // changed afterwards would not be covered by it.
    if (const auto sig = KSToolHelper::sharedInstance().calculateSigWithInfo(&uploader->paramDic_, std::nullopt)) {
        uploader->paramDic_.set("sig", base::Value(*sig));
    }
    return uploader;
}

KSChatMediaUploader::~KSChatMediaUploader() {
    if (dataRequest_) {
        dataRequest_->cancel();
    }
}

void KSChatMediaUploader::start() {
    sequence_.check();
    if (paramError_) {
        if (failedBlock) {
            failedBlock(*paramError_);
        }
        return;
    }
    std::string method = methodName_;
    std::replace(method.begin(), method.end(), ',', '/');
    const std::string url = KCConfig::globalConfig()->apiURL() + "/" + method;
    auto operation = NetvaneOperation::create(url, paramDic_, "POST");
    if (contentType_ == 1) {
        operation->addData(uploadData_, "data", "image/jpg", "tmp_filename.jpg");
    } else {
        operation->addData(uploadData_, "data", "application/octet-stream", "tmp_filename.spx");
    }
    base::log(base::LogLevel::Debug, "######################## send url:" + url);
    // The uploader holds the operation in dataRequest_ and the operation holds these callbacks, so
    // a strong pointer here would close a cycle and keep both alive.
    const std::weak_ptr<KSChatMediaUploader> weak = weak_from_this();
    const int kind = contentType_;
    operation->onUploadProgressChanged([weak](double fraction) {
        auto self = weak.lock();
        if (!self || fraction <= 0) {
            return;
        }
        // The byte count is derived from the fraction and the file size: 0.25 of a 200000-byte
        // file reports 50000 sent.
        self->totalSendDataLength_ = static_cast<int64_t>(static_cast<double>(self->totalDataLength_) * fraction);
        if (self->uploadProgressBlock) {
            self->uploadProgressBlock(self->totalSendDataLength_, self->totalDataLength_);
        }
    });
    std::weak_ptr<NetvaneOperation> weakOperation = operation;
    operation->onCompletion(
        [weak, kind](const std::shared_ptr<NetvaneOperation>& done) {
            // The lane is freed even if the uploader is gone, and before the reply is handled, so
            // the next upload does not wait for the done block.
            laneDone(kind, done);
            if (auto self = weak.lock()) {
                self->finished(done);
            }
        },
        [weak, kind, weakOperation](const net::Error& error) {
            if (auto op = weakOperation.lock()) {
                laneDone(kind, op);
            }
            if (auto self = weak.lock(); self && self->failedBlock) {
                self->dataRequest_.reset();
                self->failedBlock(error);
            }
        });
    dataRequest_ = operation;
    lanes().lanes[kind].waiting.push_back(operation);
    startNext(kind);
}

void KSChatMediaUploader::finished(const std::shared_ptr<NetvaneOperation>& operation) {
    sequence_.check();
    // Let go first: a block that calls cancel() or drops the uploader then finds no request left
    // to cancel.
    dataRequest_.reset();
    auto fail = [this](int64_t code, std::string message) {
        if (failedBlock) {
            failedBlock(net::Error(std::string(kApiErrorDomain), code,
                                   base::Dictionary{{"NSLocalizedDescription", base::Value(std::move(message))}}));
        }
    };
    const auto body = operation->responseData();
    if (operation->HTTPStatusCode() != 200 || !body || body->empty()) {
        fail(-1, "无效的状态码或者返回数据");
        return;
    }
    const base::Value reply = KSToolHelper::sharedInstance().dictionaryWithContentsOfData(body, false);
    if (!reply.isDictionary()) {
        fail(-2, "返回数据非json格式");
        return;
    }
    // The mere presence of the key means failure, whatever its value. The code may be a number or
    // text: the text "104" becomes 104, and a value that reads as neither gives 0.
    if (reply.contains("error_code")) {
        const auto& code = reply["error_code"];
        int64_t value = code.asInt64().value_or(0);
        if (const auto text = code.asString()) {
            value = std::strtoll(std::string(*text).c_str(), nullptr, 10);
        }
        fail(value, "API返回错误,code:" + std::to_string(value));
        return;
    }
    if (doneBlock) {
        doneBlock(reply);
    }
}

void KSChatMediaUploader::cancel() {
    sequence_.check();
    // The blocks go first so that nothing that cancelling sets off can reach the caller.
    doneBlock = nullptr;
    failedBlock = nullptr;
    uploadProgressBlock = nullptr;
    if (dataRequest_) {
        // Needed while the operation is still waiting too: left in the lane, it would be sent
        // later. If it was running, the next upload starts here.
        laneDone(contentType_, dataRequest_);
        dataRequest_->cancel();
        dataRequest_.reset();
    }
}

void KSChatMediaUploader::resetForTesting() {
    lanes() = Lanes();
}
