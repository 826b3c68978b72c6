#include "platform/net/UrlConnection.h"

#include "platform/base/Clock.h"
#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/Text.h"
#include "platform/net/CurlHandle.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace net {

struct UrlConnection::Private {};

struct UrlConnection::Event {
    enum class Kind { Response, Data, Finish, Failure };
    Kind kind = Kind::Finish;
    UrlResponse response;
    base::Bytes data;
    Error error;
};

namespace {

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

// What the network thread and the main thread share about one transfer. The network thread owns the curl
// side while the handle is in its multi handle; events go to the main thread through `events`.
struct UrlConnection::Transfer {
    UrlRequest request;
    CurlHandle handle;
    std::unique_ptr<curl_slist, SlistDeleter> headerList;
    base::RunLoopMode mode = base::RunLoopMode::Common;
    std::weak_ptr<UrlConnection> owner;

    std::atomic<bool> aborted{false};
    // Monotonic time of the last byte moved; the time-out counts from there.
    std::atomic<double> lastActivity{0};

    // Network thread only.
    UrlResponse head;
    bool headQueued = false;
    curl_off_t lastUp = -1;
    curl_off_t lastDown = -1;

    // Guarded by mutex.
    std::mutex mutex;
    std::deque<Event> events;
    bool drainPosted = false;
    bool ended = false; // the finish or the failure is queued (or the connection was cancelled)

    void touched() { lastActivity.store(base::Clock::currentMonotonic(), std::memory_order_release); }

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
        return true;
    }

    // Network thread: the head, once, before the first byte of the body or the end.
    void queueHeadIfNeeded() {
        if (headQueued) {
            return;
        }
        headQueued = true;
        CURL* curl = handle.raw();
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &head.status);
        char* effectiveUrl = nullptr;
        curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effectiveUrl);
        head.url = effectiveUrl ? effectiveUrl : request.url;
        curl_off_t length = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        head.expectedContentLength = length >= 0 ? static_cast<int64_t>(length) : -1;
        Event event;
        event.kind = Event::Kind::Response;
        event.response = head;
        push(std::move(event));
    }

    // Network thread: the transfer left the multi handle with this result.
    void complete(CURLcode result) {
        if (aborted.load(std::memory_order_acquire)) {
            return;
        }
        Event event;
        if (result == CURLE_OK) {
            queueHeadIfNeeded();
            event.kind = Event::Kind::Finish;
        } else {
            event.kind = Event::Kind::Failure;
            event.error =
                Error::urlError(UrlConnection::errorCodeForCurlResult(result), request.url, curl_easy_strerror(result));
        }
        push(std::move(event));
    }

    void configure();
};

namespace {

// The one thread that runs every transfer of the process through a curl multi handle. Commands come from
// other threads through a queue and a wake-up of the poll. It lives as long as the process.
class NetworkThread {
public:
    using TransferPtr = std::shared_ptr<UrlConnection::Transfer>;

    NetworkThread() : multi_(curl_multi_init()) {
        thread_ = std::thread([this] { run(); });
        thread_.detach();
    }

    static NetworkThread& shared() {
        static base::NoDestructor<NetworkThread> thread;
        return *thread;
    }

    void add(TransferPtr transfer) { command(std::move(transfer), true); }
    void remove(TransferPtr transfer) { command(std::move(transfer), false); }

private:
    struct Command {
        TransferPtr transfer;
        bool add = true;
    };

    void command(TransferPtr transfer, bool add) {
        {
            std::lock_guard lock(mutex_);
            commands_.push_back({std::move(transfer), add});
        }
        curl_multi_wakeup(multi_);
    }

    void run() {
        for (;;) {
            std::vector<Command> commands;
            {
                std::lock_guard lock(mutex_);
                commands.swap(commands_);
            }
            for (auto& command : commands) {
                CURL* easy = command.transfer->handle.raw();
                if (command.add) {
                    if (!command.transfer->aborted.load(std::memory_order_acquire) &&
                        curl_multi_add_handle(multi_, easy) == CURLM_OK) {
                        active_[easy] = std::move(command.transfer);
                    }
                } else if (auto found = active_.find(easy);
                           found != active_.end() && found->second == command.transfer) {
                    curl_multi_remove_handle(multi_, easy);
                    active_.erase(found);
                }
            }
            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
                if (message->msg != CURLMSG_DONE) {
                    continue;
                }
                // The message dies with the removal: take what it says first.
                CURL* easy = message->easy_handle;
                const CURLcode result = message->data.result;
                auto found = active_.find(easy);
                curl_multi_remove_handle(multi_, easy);
                if (found != active_.end()) {
                    TransferPtr transfer = std::move(found->second);
                    active_.erase(found);
                    transfer->complete(result);
                }
            }
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
    }

    CURLM* multi_;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Command> commands_;
    std::unordered_map<CURL*, TransferPtr> active_; // the thread's own
};

} // namespace

void UrlConnection::Transfer::configure() {
    CURL* curl = handle.raw();
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // No library time-outs: the connection's own, on base::Clock, ends a stalled transfer.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 0L);

    const std::string& method = request.httpMethod;
    if (method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
    } else if (method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    if (method != "GET" && method != "HEAD") {
        static const char kEmpty[] = "";
        const bool hasBody = request.body && !request.body->empty();
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(hasBody ? request.body->size() : 0));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS,
                         hasBody ? static_cast<const void*>(request.body->data()) : static_cast<const void*>(kEmpty));
    }

    auto append = [this](const std::string& line) {
        if (curl_slist* next = curl_slist_append(headerList.get(), line.c_str())) {
            (void)headerList.release();
            headerList.reset(next);
        }
    };
    for (const auto& [name, value] : request.headers) {
        append(name + ": " + value);
    }
    // Large bodies would otherwise wait for "100 Continue" on a real-time timer.
    append("Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList.get());

    curl_easy_setopt(
        curl, CURLOPT_HEADERFUNCTION, +[](char* data, size_t size, size_t count, void* userdata) -> size_t {
            auto* transfer = static_cast<Transfer*>(userdata);
            const size_t length = size * count;
            transfer->touched();
            std::string_view line(data, length);
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
                line.remove_suffix(1);
            }
            if (line.starts_with("HTTP/")) {
                transfer->head.headers.clear(); // an interim or redirect response came first
                return length;
            }
            if (line.empty()) {
                // The end of a head: the last one goes out now, before any byte of its body.
                long status = 0;
                curl_easy_getinfo(transfer->handle.raw(), CURLINFO_RESPONSE_CODE, &status);
                const bool interim = status >= 100 && status < 200;
                const bool followed = status >= 300 && status < 400 && transfer->head.header("Location");
                if (!interim && !followed) {
                    transfer->queueHeadIfNeeded();
                }
                return length;
            }
            const size_t colon = line.find(':');
            if (colon != std::string_view::npos) {
                transfer->head.headers.emplace_back(base::text::trim(line.substr(0, colon)),
                                                    base::text::trim(line.substr(colon + 1)));
            }
            return length;
        });
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* userdata) -> size_t {
            auto* transfer = static_cast<Transfer*>(userdata);
            const size_t length = size * count;
            if (transfer->aborted.load(std::memory_order_acquire)) {
                return CURL_WRITEFUNC_ERROR;
            }
            transfer->touched();
            transfer->queueHeadIfNeeded();
            if (length > 0) {
                Event event;
                event.kind = Event::Kind::Data;
                event.data.assign(reinterpret_cast<const uint8_t*>(data),
                                  reinterpret_cast<const uint8_t*>(data) + length);
                transfer->push(std::move(event));
            }
            return length;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(
        curl, CURLOPT_XFERINFOFUNCTION,
        +[](void* clientp, curl_off_t, curl_off_t downloadNow, curl_off_t, curl_off_t uploadNow) -> int {
            auto* transfer = static_cast<Transfer*>(clientp);
            if (transfer->aborted.load(std::memory_order_acquire)) {
                return 1;
            }
            if (uploadNow != transfer->lastUp || downloadNow != transfer->lastDown) {
                transfer->lastUp = uploadNow;
                transfer->lastDown = downloadNow;
                transfer->touched();
            }
            return 0;
        });
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
}

// --- UrlConnection -------------------------------------------------------------------------------------------

std::shared_ptr<UrlConnection> UrlConnection::create(UrlRequest request, Handlers handlers) {
    return std::make_shared<UrlConnection>(Private{}, std::move(request), std::move(handlers));
}

UrlConnection::UrlConnection(const Private&, UrlRequest request, Handlers handlers)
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
    transfer_->touched();
    if (!transfer_->handle.valid()) {
        Event event;
        event.kind = Event::Kind::Failure;
        event.error = Error::urlError(URLErrorCode::Unknown, request_.url, "No HTTP handle.");
        transfer_->push(std::move(event));
        return;
    }
    transfer_->configure();
    NetworkThread::shared().add(transfer_);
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
    timeout_.cancel();
    if (transfer_) {
        transfer_->aborted.store(true, std::memory_order_release);
        {
            std::lock_guard lock(transfer_->mutex);
            transfer_->ended = true;
            transfer_->events.clear();
        }
        NetworkThread::shared().remove(transfer_);
    }
}

bool UrlConnection::transferEnded() const {
    if (!transfer_) {
        return state_ == State::Cancelled;
    }
    std::lock_guard lock(transfer_->mutex);
    return transfer_->ended;
}

void UrlConnection::armTimeout() {
    const double deadline = transfer_->lastActivity.load(std::memory_order_acquire) + request_.timeoutInterval;
    const double delay = std::max(0.0, deadline - base::Clock::currentMonotonic());
    // In every mode: a connection delivered in Default mode still times out while a list is dragged.
    timeout_ = base::RunLoop::main().performAfterDelay(
        delay,
        [weak = weak_from_this()] {
            auto connection = weak.lock();
            if (!connection || connection->state_ != State::Running) {
                return;
            }
            Transfer& transfer = *connection->transfer_;
            const double idle = base::Clock::currentMonotonic() - transfer.lastActivity.load(std::memory_order_acquire);
            if (idle + 1e-9 < connection->request_.timeoutInterval) {
                connection->armTimeout(); // bytes moved meanwhile: wait from the last of them
                return;
            }
            Event event;
            event.kind = Event::Kind::Failure;
            event.error = Error::urlError(URLErrorCode::TimedOut, connection->request_.url, "The request timed out.");
            if (transfer.push(std::move(event))) {
                transfer.aborted.store(true, std::memory_order_release);
                NetworkThread::shared().remove(connection->transfer_);
            }
        },
        base::RunLoopMode::Common);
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
        timeout_.cancel();
        if (handlers_.finish) {
            handlers_.finish();
        }
        break;
    case Event::Kind::Failure:
        state_ = State::Finished;
        timeout_.cancel();
        if (handlers_.failure) {
            handlers_.failure(event.error);
        }
        break;
    }
}

URLErrorCode UrlConnection::errorCodeForCurlResult(int curlCode) {
    switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return URLErrorCode::CannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return URLErrorCode::CannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT:
        return URLErrorCode::TimedOut;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return URLErrorCode::NetworkConnectionLost;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return URLErrorCode::ServerCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
        return URLErrorCode::SecureConnectionFailed;
    case CURLE_TOO_MANY_REDIRECTS:
        return URLErrorCode::HTTPTooManyRedirects;
    case CURLE_URL_MALFORMAT:
        return URLErrorCode::BadURL;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return URLErrorCode::UnsupportedURL;
    case CURLE_BAD_CONTENT_ENCODING:
        return URLErrorCode::CannotDecodeContentData;
    case CURLE_WEIRD_SERVER_REPLY:
        return URLErrorCode::BadServerResponse;
    default:
        return URLErrorCode::Unknown;
    }
}

} // namespace net
