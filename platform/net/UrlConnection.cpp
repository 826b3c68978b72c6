#include "platform/net/UrlConnection.h"

#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/net/ExternalTransfer.h"
#include "platform/net/IdleTimeout.h"
#include "platform/net/NetworkThread.h"

#include <curl/curl.h> // result codes only; the library is CurlLibrary

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace net {

namespace {

// Transfers started and not yet ended, for tests that wait for the network before moving the clock.
struct InFlight {
    std::mutex mutex;
    std::condition_variable ended;
    size_t count = 0;
};

InFlight& inFlight() {
    static base::NoDestructor<InFlight> transfers;
    return *transfers;
}

void transferBegan() {
    std::lock_guard lock(inFlight().mutex);
    ++inFlight().count;
}

void transferFinished() {
    InFlight& transfers = inFlight();
    std::lock_guard lock(transfers.mutex);
    if (--transfers.count == 0) {
        transfers.ended.notify_all();
    }
}

} // namespace

struct UrlConnection::Event {
    enum class Kind { Response, Data, Finish, Failure };
    Kind kind = Kind::Finish;
    UrlResponse response;
    base::Bytes data;
    Error error;
};

// What the network thread and the main thread share about one transfer. The network thread owns the curl
// side while the handle is in its multi handle; events go to the main thread through `events`.
struct UrlConnection::Transfer : MultiTransfer {
    UrlRequest request;
    base::RunLoopMode mode = base::RunLoopMode::Common;
    std::weak_ptr<UrlConnection> owner;
    const std::shared_ptr<IdleTimeout> idle = IdleTimeout::create();

    // Network thread only.
    bool headQueued = false;

    // Guarded by mutex.
    std::mutex mutex;
    std::deque<Event> events;
    bool drainPosted = false;
    bool ended = false; // the finish or the failure is queued (or the connection was cancelled)

    // Any thread. False when the transfer has ended already.
    bool push(Event event) {
        bool post = false;
        bool ending = false;
        {
            std::lock_guard lock(mutex);
            if (ended) {
                return false;
            }
            if (event.kind == Event::Kind::Finish || event.kind == Event::Kind::Failure) {
                ended = true;
                ending = true;
            }
            if (event.kind == Event::Kind::Data && !events.empty() && events.back().kind == Event::Kind::Data) {
                auto& pending = events.back().data;
                pending.insert(pending.end(), event.data.begin(), event.data.end());
            } else {
                events.push_back(std::move(event));
            }
            if (!drainPosted) {
                drainPosted = true;
                post = true;
            }
        }
        if (post) {
            base::RunLoop::main().post(
                [weak = owner] {
                    if (auto connection = weak.lock()) {
                        connection->drain();
                    }
                },
                mode);
        } else if (ending) {
            // The drain waits for its mode; whoever watches transferEnded() gets to look again.
            base::RunLoop::main().wakeUp();
        }
        if (ending) {
            // Only once its drain is on the main loop: a test that waits for the transfers and then for the
            // loop must find the one or the other, never a moment with neither.
            transferFinished();
        }
        return true;
    }

    // Network thread: the head, once, before the first byte of the body or the end.
    void queueHeadIfNeeded() {
        if (headQueued) {
            return;
        }
        headQueued = true;
        Event event;
        event.kind = Event::Kind::Response;
        event.response = responseHead();
        push(std::move(event));
    }

    // Network thread: the transfer left the multi handle with this result.
    void done(int result) override {
        if (aborted.load(std::memory_order_acquire)) {
            return;
        }
        Event event;
        if (result == CURLE_OK) {
            queueHeadIfNeeded();
            event.kind = Event::Kind::Finish;
        } else {
            event.kind = Event::Kind::Failure;
            event.error = errorForTransfer(result, request.url);
        }
        push(std::move(event));
    }

private:
    void bytesMoved() override { idle->touch(); }
    // The head goes out as soon as it is complete, before any byte of its body.
    void headReceived() override { queueHeadIfNeeded(); }
    void bodyReceived(std::span<const uint8_t> chunk) override {
        queueHeadIfNeeded();
        if (!chunk.empty()) {
            Event event;
            event.kind = Event::Kind::Data;
            event.data.assign(chunk.begin(), chunk.end());
            push(std::move(event));
        }
    }
};

// --- UrlConnection -------------------------------------------------------------------------------------------

std::shared_ptr<UrlConnection> UrlConnection::create(UrlRequest request, Handlers handlers) {
    return std::make_shared<UrlConnection>(base::PassKey<UrlConnection>(), std::move(request), std::move(handlers));
}

UrlConnection::UrlConnection(base::PassKey<UrlConnection>, UrlRequest request, Handlers handlers)
    : request_(std::move(request)), handlers_(std::move(handlers)) {}

UrlConnection::~UrlConnection() {
    cancel();
}

void UrlConnection::start(base::RunLoopMode mode) {
    base::assertMainThread();
    if (state_ != State::Ready) {
        return;
    }
    state_ = State::Running;
    transfer_ = std::make_shared<Transfer>();
    transfer_->request = request_;
    transfer_->mode = mode;
    transfer_->owner = weak_from_this();
    transfer_->idle->touch();
    transferBegan();
    if (!transfer_->handle.valid()) {
        Event event;
        event.kind = Event::Kind::Failure;
        event.error =
            Error::urlError(URLErrorCode::Unknown, request_.url, CurlTransfer::describeResult(CURLE_FAILED_INIT));
        transfer_->push(std::move(event));
        return;
    }
    transfer_->configure(transfer_->handle, transfer_->request);
    NetworkThread::sharedInstance().add(transfer_);
    armTimeout();
}

void UrlConnection::cancel() {
    if (state_ != State::Running) {
        if (state_ == State::Ready) {
            state_ = State::Cancelled;
        }
        return;
    }
    state_ = State::Cancelled;
    if (transfer_) {
        transfer_->idle->cancel();
        transfer_->aborted.store(true, std::memory_order_release);
        {
            std::lock_guard lock(transfer_->mutex);
            if (!transfer_->ended) {
                transfer_->ended = true;
                transferFinished();
            }
            transfer_->events.clear();
        }
        NetworkThread::sharedInstance().remove(transfer_);
    }
}

ExternalTransfer::ExternalTransfer() {
    transferBegan();
}

ExternalTransfer::~ExternalTransfer() {
    transferFinished();
}

bool UrlConnection::waitUntilTransfersEndedForTesting(double realSeconds) {
    InFlight& transfers = inFlight();
    std::unique_lock lock(transfers.mutex);
    return transfers.ended.wait_for(lock, std::chrono::duration<double>(realSeconds),
                                    [&transfers] { return transfers.count == 0; });
}

bool UrlConnection::transferEnded() const {
    if (!transfer_) {
        return state_ == State::Cancelled;
    }
    std::lock_guard lock(transfer_->mutex);
    return transfer_->ended;
}

void UrlConnection::armTimeout() {
    transfer_->idle->arm(request_.timeoutInterval, [weak = weak_from_this()] {
        auto connection = weak.lock();
        if (!connection || connection->state_ != State::Running) {
            return;
        }
        Transfer& transfer = *connection->transfer_;
        Event event;
        event.kind = Event::Kind::Failure;
        event.error = Error::urlError(URLErrorCode::TimedOut, connection->request_.url, "The request timed out.");
        if (transfer.push(std::move(event))) {
            transfer.aborted.store(true, std::memory_order_release);
            NetworkThread::sharedInstance().remove(connection->transfer_);
        }
    });
}

void UrlConnection::drain() {
    auto self = shared_from_this(); // a handler may let the last outside reference go
    for (;;) {
        Event event;
        {
            std::lock_guard lock(transfer_->mutex);
            if (state_ != State::Running || transfer_->events.empty()) {
                transfer_->drainPosted = false;
                return;
            }
            event = std::move(transfer_->events.front());
            transfer_->events.pop_front();
        }
        deliver(event);
    }
}

void UrlConnection::deliver(Event& event) {
    switch (event.kind) {
    case Event::Kind::Response:
        if (handlers_.response) {
            handlers_.response(event.response);
        }
        break;
    case Event::Kind::Data:
        if (handlers_.data) {
            handlers_.data(event.data);
        }
        break;
    case Event::Kind::Finish:
        state_ = State::Finished;
        transfer_->idle->cancel();
        if (handlers_.finish) {
            handlers_.finish();
        }
        break;
    case Event::Kind::Failure:
        state_ = State::Finished;
        transfer_->idle->cancel();
        if (handlers_.failure) {
            handlers_.failure(event.error);
        }
        break;
    }
}

} // namespace net
