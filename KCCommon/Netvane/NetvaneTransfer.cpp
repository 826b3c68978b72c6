#include "KCCommon/Netvane/NetvaneTransfer.h"

#include "KLBaseLibs/KLTelemetry.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/Text.h"
#include "platform/net/CurlHandle.h"
#include "platform/net/CurlTransfer.h"

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <istream>
#include <iterator>
#include <span>
#include <vector>

struct NetvaneTransfer::WorkerSlot {
    // Sockets of the handle's connections; an abort shuts them so that a waiting transfer wakes at once.
    std::mutex mutex;
    std::vector<curl_socket_t> sockets;
    const std::atomic<bool>* abort = nullptr;
    // Last, so that it goes first: closing its connections calls back into the members above.
    net::CurlHandle handle;
};

namespace {

// A first "Range: bytes=N-" header resumes a download at N.
int32_t rangeStart(const NetvaneRequest& request) {
    auto range = request.header("Range");
    if (!range || !range->starts_with("bytes=") || !range->ends_with("-")) {
        return 0;
    }
    return static_cast<int32_t>(base::text::intValue(std::string_view(*range).substr(6)));
}

} // namespace

// The body is kept whole; bytes and progress keep the idle time-out from expiring.
class NetvaneTransfer::Exchange : public net::CurlTransfer {
public:
    Exchange(NetvaneTransfer& transfer, int32_t startPosition) : transfer_(transfer), startPosition_(startPosition) {}
    base::Bytes body;

private:
    bool stopRequested() const override { return transfer_.isAborted(); }
    void bytesMoved() override { transfer_.idle_->touch(); }
    void bodyReceived(std::span<const uint8_t> chunk) override { body.insert(body.end(), chunk.begin(), chunk.end()); }
    void progressed(bool upload, int64_t now, int64_t total) override {
        if (total <= 0) {
            return;
        }
        if (upload) {
            transfer_.scheduleProgress(true, static_cast<double>(now) / total);
        } else {
            // A resumed download counts what it had already.
            const double start = startPosition_;
            transfer_.scheduleProgress(false, (start + now) / (start + total));
        }
    }

    NetvaneTransfer& transfer_;
    int32_t startPosition_;
};

std::shared_ptr<NetvaneTransfer::WorkerSlot> NetvaneTransfer::makeWorkerSlot() {
    return std::make_shared<WorkerSlot>();
}

NetvaneTransfer::NetvaneTransfer(Snapshot snapshot, Events events)
    : snapshot_(std::move(snapshot)), events_(std::move(events)) {}

NetvaneTransfer::~NetvaneTransfer() = default;

void NetvaneTransfer::post(std::function<void(NetvaneTransfer&)> event) {
    base::mainQueue().async([self = shared_from_this(), event = std::move(event)] { event(*self); });
}

void NetvaneTransfer::run(WorkerSlot& slot) {
    if (isAborted()) {
        // Cancelled while it waited.
        post([](NetvaneTransfer& transfer) {
            Outcome outcome;
            outcome.aborted = true;
            transfer.events_.finished(std::move(outcome));
        });
        return;
    }
    NetvaneRequest request = snapshot_.request;
    if (snapshot_.timesPictureLoad) {
        KLTelemetry::beginTimedRecord(KLTelemetry::kLoadImageIdentifier, {request.url});
    }
    bool bodyReadable = true;
    if (snapshot_.uploadStream) {
        request.body =
            base::Bytes((std::istreambuf_iterator<char>(*snapshot_.uploadStream)), std::istreambuf_iterator<char>());
    } else if (snapshot_.body) {
        NetvaneRequestBody::Built built = snapshot_.body();
        bodyReadable = built.bytes.has_value();
        request.body = std::move(built.bytes);
        for (const auto& [name, value] : built.headers) {
            request.setHeader(name, value);
        }
    }
    const int32_t startPosition = rangeStart(request);
    idle_->touch();
    post([request, startPosition](NetvaneTransfer& transfer) { transfer.events_.started(request, startPosition); });

    Outcome outcome;
    if (!bodyReadable) {
        outcome.error =
            net::Error::urlError(net::URLErrorCode::FileDoesNotExist, request.url, "A file to upload cannot be read.");
    } else {
        outcome = perform(slot, request, startPosition);
    }
    post([outcome = std::move(outcome)](NetvaneTransfer& transfer) mutable {
        transfer.events_.finished(std::move(outcome));
    });
}

NetvaneTransfer::Outcome NetvaneTransfer::perform(WorkerSlot& slot, const NetvaneRequest& request,
                                                  int32_t startPosition) {
    Outcome outcome;
    if (!slot.handle.valid()) {
        outcome.error = net::Error::urlError(net::URLErrorCode::Unknown, request.url, "No HTTP handle.");
        return outcome;
    }
    {
        std::lock_guard slotLock(slotMutex_);
        slot_ = &slot;
        std::lock_guard lock(slot.mutex);
        slot.abort = &abort_;
    }

    Exchange exchange(*this, startPosition);
    // Redirects keep the method, headers and body of the request.
    exchange.configure(slot.handle, request, {.acceptCompressed = true, .keepPostOnRedirect = true});
    CURL* curl = slot.handle.raw();
    if (snapshot_.username && snapshot_.password) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
        curl_easy_setopt(curl, CURLOPT_USERNAME, snapshot_.username->c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, snapshot_.password->c_str());
    }
    if (snapshot_.clientCertificate && !snapshot_.clientCertificate->empty()) {
        curl_easy_setopt(curl, CURLOPT_SSLCERT, snapshot_.clientCertificate->c_str());
    }
    // The worker's sockets are known, so that an abort can shut them and a waiting transfer wakes at once.
    curl_easy_setopt(
        curl, CURLOPT_OPENSOCKETFUNCTION, +[](void* clientp, curlsocktype, curl_sockaddr* address) -> curl_socket_t {
            auto* workerSlot = static_cast<WorkerSlot*>(clientp);
            const curl_socket_t socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
            if (socket == CURL_SOCKET_BAD) {
                return socket;
            }
            std::lock_guard lock(workerSlot->mutex);
            workerSlot->sockets.push_back(socket);
            if (workerSlot->abort && workerSlot->abort->load(std::memory_order_acquire)) {
                ::shutdown(socket, SHUT_RDWR);
            }
            return socket;
        });
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &slot);
    curl_easy_setopt(
        curl, CURLOPT_CLOSESOCKETFUNCTION, +[](void* clientp, curl_socket_t socket) -> int {
            auto* workerSlot = static_cast<WorkerSlot*>(clientp);
            std::lock_guard lock(workerSlot->mutex);
            std::erase(workerSlot->sockets, socket);
            return ::close(socket);
        });
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, &slot);

    const int code = slot.handle.perform();

    {
        std::lock_guard slotLock(slotMutex_);
        slot_ = nullptr;
        std::lock_guard lock(slot.mutex);
        slot.abort = nullptr;
    }
    if (isAborted()) {
        outcome.aborted = true;
        return outcome;
    }
    if (code != CURLE_OK) {
        outcome.error = exchange.errorForTransfer(code, request.url);
        return outcome;
    }
    outcome.response = NetvaneResponse(exchange.responseHead());
    outcome.body = std::move(exchange.body);
    return outcome;
}

void NetvaneTransfer::abort() {
    abort_.store(true, std::memory_order_release);
    std::lock_guard slotLock(slotMutex_);
    if (slot_) {
        std::lock_guard lock(slot_->mutex);
        for (curl_socket_t socket : slot_->sockets) {
            ::shutdown(socket, SHUT_RDWR);
        }
    }
}

void NetvaneTransfer::scheduleProgress(bool upload, double progress) {
    (upload ? uploadProgress_ : downloadProgress_).store(progress, std::memory_order_release);
    std::atomic<bool>& pending = upload ? uploadPending_ : downloadPending_;
    if (pending.exchange(true, std::memory_order_acq_rel)) {
        return; // the post in flight will carry the latest value
    }
    post([upload](NetvaneTransfer& transfer) {
        (upload ? transfer.uploadPending_ : transfer.downloadPending_).store(false, std::memory_order_release);
        const double latest =
            (upload ? transfer.uploadProgress_ : transfer.downloadProgress_).load(std::memory_order_acquire);
        transfer.events_.progressed(upload, latest);
    });
}
