/*
 * Runs one HTTP request from its snapshot to a single posted outcome. start() picks where the body
 * is made ready, send() posts the started event and hands an Exchange to the network thread, and
 * the Exchange gathers the response until done() passes it to finish(). Events reach the main
 * queue through post(), which keeps the transfer alive until they have run. While a request is
 * under way the transfer and its Exchange own each other, and done() breaks that cycle. abort()
 * may come from another thread at any point, so abort_ and exchange_ are set and read in a fixed
 * order.
 */
#include "KCCommon/Netvane/NetvaneTransfer.h"

#include "KLBaseLibs/KLTelemetry.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/Text.h"
#include "platform/net/CurlLibrary.h"
#include "platform/net/NetworkThread.h"

#include <istream>
#include <iterator>
#include <span>
#include <vector>

namespace {

// A first "Range: bytes=N-" header resumes a download at N.
int32_t rangeStart(const NetvaneRequest& request) {
    auto range = request.header("Range");
    // Only an open-ended range counts as a resume: "bytes=500-" gives 500, while "bytes=0-499" and
    // "bytes=-500" give 0.
    if (!range || !range->starts_with("bytes=") || !range->ends_with("-")) {
        return 0;
    }
    return static_cast<int32_t>(base::text::intValue(std::string_view(*range).substr(6)));
}

} // namespace

// The body is kept whole; bytes and progress keep the idle time-out from expiring. It holds its transfer until
// it ends.
class NetvaneTransfer::Exchange : public net::MultiTransfer {
public:
    Exchange(std::shared_ptr<NetvaneTransfer> transfer, std::shared_ptr<const NetvaneRequest> request,
             int32_t startPosition)
        : request_(std::move(request)), transfer_(std::move(transfer)), startPosition_(startPosition) {}

    const NetvaneRequest& request() const { return *request_; }

    void done(int code) override {
        // Taking the pointer out ends the ownership cycle and keeps the transfer alive until this
        // method returns. The other callbacks use transfer_, so none of them may run after this.
        const std::shared_ptr<NetvaneTransfer> transfer = std::move(transfer_);
        {
            // Locked for the reset alone; finish() calls the queue's function and should not do so
            // with the mutex held.
            std::lock_guard lock(transfer->exchangeMutex_);
            transfer->exchange_.reset();
        }
        Outcome outcome;
        // Checked before the result code, so a request that completed just as it was aborted still
        // reports the abort and its body is dropped.
        if (transfer->isAborted() || aborted.load(std::memory_order_acquire)) {
            outcome.aborted = true;
        } else if (code != CURLE_OK) {
            outcome.error = errorForTransfer(code, request_->url);
        } else {
            outcome.response = NetvaneResponse(takeResponseHead());
            outcome.body = std::move(body_);
        }
        transfer->finish(std::move(outcome));
    }

private:
    bool stopRequested() const override { return aborted.load(std::memory_order_acquire) || transfer_->isAborted(); }
    void bytesMoved() override { transfer_->idle_->touch(); }
    void bodyReceived(std::span<const uint8_t> chunk) override {
        body_.insert(body_.end(), chunk.begin(), chunk.end());
    }
    void progressed(bool upload, int64_t now, int64_t total) override {
        // With the total unknown there is no fraction to report, and a zero would be divided by.
        if (total <= 0) {
            return;
        }
        if (upload) {
            transfer_->scheduleProgress(true, static_cast<double>(now) / total);
        } else {
            // A resumed download counts what it had already.
            const double start = startPosition_;
            // Resuming at 500 with 250 of the remaining 500 bytes received gives 750 / 1000 =
            // 0.75. Without a resume the start is 0 and this is plain now / total.
            transfer_->scheduleProgress(false, (start + now) / (start + total));
        }
    }

    // libcurl keeps pointers into the request and its body while the transfer runs. Shared with the "started"
    // event, which reads it on the main loop, rather than copied for it.
    const std::shared_ptr<const NetvaneRequest> request_;
    std::shared_ptr<NetvaneTransfer> transfer_;
    int32_t startPosition_;
    base::Bytes body_;
};

NetvaneTransfer::NetvaneTransfer(Snapshot snapshot, Events events)
    : request_(std::move(snapshot.request)), snapshot_(std::move(snapshot)), events_(std::move(events)) {}

NetvaneTransfer::~NetvaneTransfer() = default;

template <class Event> void NetvaneTransfer::post(Event event) {
    // shared_from_this() requires that a shared_ptr owns the transfer. The lambda is mutable so
    // that an event can move out what it captured, as finish() does with the outcome.
    base::mainQueue().async([self = shared_from_this(), event = std::move(event)]() mutable { event(*self); });
}

void NetvaneTransfer::finish(Outcome outcome) {
    // Posted before ended_ runs, so the outcome is already queued when the owner of the queue
    // moves on.
    post([outcome = std::move(outcome)](NetvaneTransfer& transfer) mutable {
        transfer.events_.finished(std::move(outcome));
    });
    if (ended_) {
        // Moved to a local so that the transfer does not hold on to what the function captured.
        std::function<void()> ended = std::move(ended_);
        ended();
    }
}

void NetvaneTransfer::start(std::function<void()> ended) {
    // Stored before anything else, as each way out of here, the aborted one included, ends in
    // finish().
    ended_ = std::move(ended);
    if (isAborted()) {
        // Cancelled while it waited.
        Outcome outcome;
        outcome.aborted = true;
        // The started event has not been posted in this case; the owner sees only the outcome.
        finish(std::move(outcome));
        return;
    }
    NetvaneRequest request = std::move(request_);
    // An upload stream takes precedence over a body source, here and on the global queue.
    if (!snapshot_.uploadStream && !snapshot_.body) {
        send(std::move(request), true);
        return;
    }
    if (!snapshot_.uploadStream && snapshot_.bodyIsLight) {
        sendBuilt(std::move(request));
        return;
    }
    // Reading a file or encoding a multipart form may take a while: not on the network thread nor the caller's.
    base::DispatchQueue::global().async([self = shared_from_this(), request = std::move(request)]() mutable {
        if (self->snapshot_.uploadStream) {
            // Stream buffer iterators copy each byte, whitespace included. No header fields are
            // added on this path, so the request must already carry those the content needs.
            request.body = base::Bytes((std::istreambuf_iterator<char>(*self->snapshot_.uploadStream)),
                                       std::istreambuf_iterator<char>());
            self->send(std::move(request), true);
        } else {
            self->sendBuilt(std::move(request));
        }
    });
}

void NetvaneTransfer::sendBuilt(NetvaneRequest request) {
    NetvaneRequestBody::Built built = snapshot_.body();
    const bool bodyReadable = built.bytes.has_value();
    request.body = std::move(built.bytes);
    for (const auto& [name, value] : built.headers) {
        // Fields that come with the body replace the request's own of the same name, so a
        // multipart boundary is not left beside an older Content-Type.
        request.setHeader(name, value);
    }
    send(std::move(request), bodyReadable);
}

void NetvaneTransfer::send(NetvaneRequest request, bool bodyReadable) {
    if (snapshot_.timesPictureLoad) {
        KLTelemetry::beginTimedRecord(KLTelemetry::kLoadImageIdentifier, {request.url});
    }
    // Read before the request is moved into the shared copy below.
    const int32_t startPosition = rangeStart(request);
    idle_->touch();
    auto sent = std::make_shared<const NetvaneRequest>(std::move(request));
    // Posted even when the body could not be read, so the owner gets a start before that error.
    post([sent, startPosition](NetvaneTransfer& transfer) { transfer.events_.started(*sent, startPosition); });
    if (!bodyReadable) {
        Outcome outcome;
        outcome.error =
            net::Error::urlError(net::URLErrorCode::FileDoesNotExist, sent->url, "A file to upload cannot be read.");
        finish(std::move(outcome));
        return;
    }
    auto exchange = std::make_shared<Exchange>(shared_from_this(), std::move(sent), startPosition);
    // exchange_ is not set yet, so returning here leaves no ownership cycle behind.
    if (!exchange->handle.valid()) {
        Outcome outcome;
        outcome.error = net::Error::urlError(net::URLErrorCode::Unknown, exchange->request().url,
                                             net::CurlTransfer::describeResult(CURLE_FAILED_INIT));
        finish(std::move(outcome));
        return;
    }
    // Redirects keep the method, headers and body of the request.
    exchange->configure(exchange->handle, exchange->request(), {.acceptCompressed = true, .keepPostOnRedirect = true});
    CURL* curl = exchange->handle.raw();
    const auto setopt = net::CurlLibrary::get()->easy_setopt; // there, as the handle is
    // Both are needed. CURLAUTH_ANY lets libcurl choose among the methods the server offers, and
    // it copies the strings it is given.
    if (snapshot_.username && snapshot_.password) {
        setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
        setopt(curl, CURLOPT_USERNAME, snapshot_.username->c_str());
        setopt(curl, CURLOPT_PASSWORD, snapshot_.password->c_str());
    }
    if (snapshot_.clientCertificate && !snapshot_.clientCertificate->empty()) {
        setopt(curl, CURLOPT_SSLCERT, snapshot_.clientCertificate->c_str());
    }
    {
        // exchange_ is filled before abort_ is read, while abort() sets abort_ before it looks at
        // exchange_. Whichever gets the mutex first, one side sees the other; with either order
        // reversed an abort could slip between.
        std::lock_guard lock(exchangeMutex_);
        exchange_ = exchange;
    }
    // An abort from here on finds the exchange; one before it is seen when the network thread adds it.
    if (isAborted()) {
        exchange->aborted.store(true, std::memory_order_release);
    }
    // From here done() may run on the network thread at any moment, so nothing of the exchange is
    // used afterwards.
    net::NetworkThread::sharedInstance().add(std::move(exchange));
}

void NetvaneTransfer::abort() {
    abort_.store(true, std::memory_order_release);
    std::shared_ptr<Exchange> exchange;
    {
        std::lock_guard lock(exchangeMutex_);
        // Only the pointer is taken under the lock, because done() locks the same mutex. After
        // done() it is null, and an abort that late leaves the posted outcome as it is.
        exchange = exchange_;
    }
    if (exchange) {
        exchange->aborted.store(true, std::memory_order_release);
        net::NetworkThread::sharedInstance().remove(std::move(exchange));
    }
}

void NetvaneTransfer::scheduleProgress(bool upload, double progress) {
    // Without a flag in the snapshot, progress counts as followed.
    if (snapshot_.progressFollowed && !snapshot_.progressFollowed->load(std::memory_order_acquire)) {
        return;
    }
    (upload ? uploadProgress_ : downloadProgress_).store(progress, std::memory_order_release);
    std::atomic<bool>& pending = upload ? uploadPending_ : downloadPending_;
    // The value is stored before this flag is tested. If 0.4 causes a post and 0.5 and 0.6 arrive
    // before it runs, the main loop gets one event, with 0.6.
    if (pending.exchange(true, std::memory_order_acq_rel)) {
        return; // the post in flight will carry the latest value
    }
    post([upload](NetvaneTransfer& transfer) {
        (upload ? transfer.uploadPending_ : transfer.downloadPending_).store(false, std::memory_order_release);
        // Loaded after the flag is cleared: a value stored from then on causes a new post. The
        // other way round, one arriving in between would go unreported.
        const double latest =
            (upload ? transfer.uploadProgress_ : transfer.downloadProgress_).load(std::memory_order_acquire);
        transfer.events_.progressed(upload, latest);
    });
}
