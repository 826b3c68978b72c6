/*
 * Sends page requests and reports only the latest one, through onCompletion_ or onError_. send
 * keeps the operation in operation_, and a reply is passed on only while its operation is still
 * there, so a newer send or cancelRequest silences an older one. The engine must be owned by a
 * shared pointer before send is called.
 */
#include "KNClasses/Floors/TesselPage/TesselRequest.h"

TesselRequest::TesselRequest(std::optional<std::string> hostName, std::optional<std::string> apiPath,
                             std::optional<base::Dictionary> customHeaderFields)
    : NetvaneEngine(std::move(hostName), std::move(apiPath), std::move(customHeaderFields)) {}

void TesselRequest::send(const std::string& urlString) {
    sequence_.check();
    auto operation = NetvaneOperation::create(urlString, std::nullopt, "GET");
    operation->setMaxBodyBytes(net::ReplyCaps::kPage);
    prepareHeaders(*operation);
    operation_ = operation;
    const std::weak_ptr<TesselRequest> weak = std::static_pointer_cast<TesselRequest>(shared_from_this());
    // Weak, since the operation holds the handlers that capture this.
    const std::weak_ptr<NetvaneOperation> sent = operation;
    // The engine of a request that is still the one in flight; it forgets the request.
    auto current = [weak, sent]() -> std::shared_ptr<TesselRequest> {
        const auto self = weak.lock();
        if (!self || !self->operation_ || self->operation_ != sent.lock()) {
            return nullptr;
        }
        // Forgotten before the handler runs, so that a handler may call send again without its new
        // operation being cleared.
        self->operation_.reset();
        return self;
    };
    operation->onCompletion(
        [current](const std::shared_ptr<NetvaneOperation>& finished) {
            if (const auto self = current(); self && self->onCompletion_) {
                self->onCompletion_(finished);
            }
        },
        [current](const net::Error& error) {
            if (const auto self = current(); self && self->onError_) {
                self->onError_(error);
            }
        });
    enqueueOperation(operation);
}

void TesselRequest::cancelRequest() {
    sequence_.check();
    if (operation_) {
        operation_->cancel();
        operation_.reset();
    }
}
