/*
 * Keeps one thread asking a server for pushes over HTTP and hands each new one to
 * device::PushService. run() picks the token and decides how long to wait, poll() makes one
 * request and delivers what it brings; after a good answer the next request follows at once.
 * mutex_ guards the registration count and the handle being polled, and changed_ cuts the waits
 * short. Closing sets stopping_, wakes whichever wait is going on and joins the thread.
 */
#include "app/PushChannel.h"

#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/ThreadName.h"
#include "platform/device/PushService.h"
#include "platform/net/CurlHandle.h"
#include "platform/net/CurlLibrary.h"

#include <chrono>
#include <optional>
#include <span>
#include <utility>

PushChannel::PushChannel(std::string host) : host_(std::move(host)) {}

std::unique_ptr<PushChannel> PushChannel::open(std::string host) {
    std::unique_ptr<PushChannel> channel(new PushChannel(std::move(host)));
    // Set before the thread starts, so no registration from then on goes uncounted. The bare
    // pointer stays good when the unique_ptr moves, because the object itself does not.
    device::PushService::setRegistrationObserver([raw = channel.get()] {
        {
            std::lock_guard lock(raw->mutex_);
            ++raw->registrations_;
        }
        raw->changed_.notify_all();
    });
    channel->thread_ = std::thread([raw = channel.get()] { raw->run(); });
    return channel;
}

PushChannel::~PushChannel() {
    device::PushService::setRegistrationObserver(nullptr);
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Non-null only while poll() is using the handle. poll() clears it under the same mutex
        // before the cleanup, so the wakeup cannot reach a freed handle. A wakeup that comes just
        // before multi_poll is not lost: that call then returns at once.
        if (polling_) {
            net::CurlLibrary::get()->multi_wakeup(polling_);
        }
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void PushChannel::run() {
    base::nameCurrentThread("push channel");
    std::string polled;
    uint64_t seen = 0;
    while (!stopping_) {
        const std::string current = device::PushService::tokenText();
        if (current != polled) {
            // Another phone as far as the server knows: its pushes count from the start.
            polled = current;
            after_ = 0;
        }
        const bool ok = !current.empty() && poll(current);
        std::unique_lock lock(mutex_);
        // Without a token there is nothing to ask for, so the wait has no time limit; a failed
        // poll waits kRetryPause at most. seen is the count from the end of the last round, so a
        // registration during a failing poll (seen 1, count now 2) skips the pause and the new
        // token is read directly.
        if (current.empty()) {
            changed_.wait(lock, [&] { return stopping_ || registrations_ != seen; });
        } else if (!ok) {
            changed_.wait_for(lock, std::chrono::duration<double>(kRetryPause),
                              [&] { return stopping_ || registrations_ != seen; });
        }
        seen = registrations_;
    }
}

bool PushChannel::poll(const std::string& token) {
    const net::CurlLibrary* curl = net::CurlLibrary::get();
    net::CurlHandle handle;
    if (!curl || !handle.valid()) {
        return false;
    }
    const std::string url = "http://" + host_ + "/push/" + token + "?after=" + std::to_string(after_);
    std::string body;
    curl->easy_setopt(handle.raw(), CURLOPT_URL, url.c_str());
    curl->easy_setopt(handle.raw(), CURLOPT_TIMEOUT, kPollTimeout);
    using Write = size_t (*)(char*, size_t, size_t, void*);
    // Stored as a function pointer because easy_setopt takes variadic arguments, which would not
    // convert a lambda. Returning less than it was given would make curl abort the transfer.
    const Write write = [](char* data, size_t size, size_t count, void* into) {
        static_cast<std::string*>(into)->append(data, size * count);
        return size * count;
    };
    curl->easy_setopt(handle.raw(), CURLOPT_WRITEFUNCTION, write);
    curl->easy_setopt(handle.raw(), CURLOPT_WRITEDATA, &body);
    // Run through a multi handle, so that closing the channel can wake the wait and end the poll at once.
    CURLM* multi = curl->multi_init();
    if (!multi) {
        return false;
    }
    curl->multi_add_handle(multi, handle.raw());
    {
        std::lock_guard lock(mutex_);
        polling_ = multi;
    }
    int running = 1;
    while (running && !stopping_ && curl->multi_perform(multi, &running) == CURLM_OK) {
        if (running) {
            curl->multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    }
    // Stands when the loop ends without a finished transfer, as on closing, so a partial body is
    // never read as a reply.
    int code = CURLE_ABORTED_BY_CALLBACK;
    int left = 0;
    while (const CURLMsg* message = curl->multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE) {
            code = message->data.result;
        }
    }
    {
        std::lock_guard lock(mutex_);
        polling_ = nullptr;
    }
    curl->multi_remove_handle(multi, handle.raw());
    curl->multi_cleanup(multi);
    long status = 0;
    curl->easy_getinfo(handle.raw(), CURLINFO_RESPONSE_CODE, &status);
    if (code != CURLE_OK || status != 200) {
        if (!stopping_) {
            base::log(base::LogLevel::Info, "push channel: " +
                                                (code != CURLE_OK ? std::string(curl->easy_strerror(CURLcode(code)))
                                                                  : "the server answered " + std::to_string(status)) +
                                                "; again in a moment");
        }
        return false;
    }
    const auto reply = base::Json::read(std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
    if (!reply) {
        base::log(base::LogLevel::Warning, "push channel: a reply that is no JSON: " + reply.error().toString());
        return false;
    }
    for (const base::Value& push : (*reply)["pushes"].asArray()) {
        const auto id = push["id"].asInt64();
        // Ids must rise: with after_ at 7, a reply holding 7, 9 and 8 delivers only 9. The next
        // request then asks after 9.
        if (!id || static_cast<uint64_t>(*id) <= after_ || !push["payload"].isDictionary()) {
            continue;
        }
        after_ = static_cast<uint64_t>(*id);
        device::PushService::deliver(push["payload"]);
        ++delivered_;
    }
    return true;
}
