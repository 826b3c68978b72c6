#pragma once
// Strip buffers: cairo writes every byte of the rows a strip uses, so a buffer the client has drawn from is
// filled again as it is, neither cleared nor shrunk (a strip is read by its own size, not the buffer's). Any thread.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

namespace web::engine::gtk {

class StripBuffers : public std::enable_shared_from_this<StripBuffers> {
public:
    // What the spares may hold together: a few whole strips at the display's scale.
    static constexpr size_t kSpareBytes = 8 << 20;

    // At least `bytes`; a new buffer is made `whole` bytes, so that it serves any strip of that width.
    std::shared_ptr<std::vector<uint8_t>> take(size_t bytes, size_t whole) {
        std::unique_ptr<std::vector<uint8_t>> buffer;
        {
            std::lock_guard guard(lock_);
            const auto fits = std::find_if(spares_.rbegin(), spares_.rend(),
                                           [&](const auto& spare) { return spare->size() >= bytes; });
            if (fits != spares_.rend()) {
                buffer = std::move(*fits);
                spares_.erase(std::next(fits).base());
                spareBytes_ -= buffer->size();
            }
        }
        if (!buffer) {
            buffer = std::make_unique<std::vector<uint8_t>>(std::max(bytes, whole));
        }
        return {buffer.release(), [weak = weak_from_this()](std::vector<uint8_t>* done) {
                    if (auto self = weak.lock()) {
                        self->give(std::unique_ptr<std::vector<uint8_t>>(done));
                    } else {
                        delete done;
                    }
                }};
    }

    void clear() {
        std::lock_guard guard(lock_);
        spares_.clear();
        spareBytes_ = 0;
    }

private:
    void give(std::unique_ptr<std::vector<uint8_t>> buffer) {
        std::lock_guard guard(lock_);
        if (spareBytes_ + buffer->size() <= kSpareBytes) {
            spareBytes_ += buffer->size();
            spares_.push_back(std::move(buffer));
        }
    }

    std::mutex lock_;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> spares_;
    size_t spareBytes_ = 0;
};

} // namespace web::engine::gtk
