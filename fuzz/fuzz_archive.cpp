// Archives are read back from disk, where a crash or another program may have left anything. The reader
// must give an object or nothing, and whatever payload it accepts must re-encode stably.
#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/ValueCodec.h"

#include <cstdlib>
#include <cstring>
#include <zlib.h>

namespace {

struct Node : base::Archivable {
    int64_t number = 0;
    std::optional<std::string> name;
    std::vector<std::shared_ptr<Node>> children;
    std::shared_ptr<Node> next;

    std::string archiveClassName() const override { return "FuzzNode"; }
    void encodeWithCoder(base::KeyedArchiver& coder) const override {
        coder.encodeInt64(number, "number");
        if (name)
            coder.encodeString(*name, "name");
        coder.encodeObjects(children, "children");
        coder.encodeObject(next, "next");
    }
};

const base::ArchiveRegistration registration("FuzzNode", [](base::KeyedUnarchiver& coder) {
    auto node = std::make_shared<Node>();
    node->number = coder.decodeInt64ForKey("number");
    node->name = coder.decodeStringForKey("name");
    node->children = coder.decodeObjectsForKey<Node>("children");
    node->next = coder.decodeObjectForKey<Node>("next");
    coder.decodeBoolForKey("flag");
    coder.decodeDoubleForKey("real");
    coder.decodeBytesForKey("blob");
    return node;
});

// The input as a payload behind a valid header, so that the payload decoder is reached past the checksum.
base::Bytes framed(const uint8_t* data, size_t size) {
    base::Bytes out = base::ValueCodec::encode(base::Value());
    out.resize(base::ValueCodec::kHeaderSize);
    for (int i = 0; i < 8; ++i)
        out[8 + i] = static_cast<uint8_t>(static_cast<uint64_t>(size) >> (8 * i));
    const uint32_t sum = static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(size)));
    for (int i = 0; i < 4; ++i)
        out[16 + i] = static_cast<uint8_t>(sum >> (8 * i));
    out.insert(out.end(), data, data + size);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    base::KeyedUnarchiver::unarchiveObjectWithData<Node>(std::span(data, size));

    const base::Bytes archive = framed(data, size);
    auto value = base::KeyedUnarchiver::unarchiveValueWithData(archive);
    if (!value)
        return 0;
    if (auto object = base::KeyedUnarchiver::decodeObject(*value))
        base::KeyedArchiver::archivedData(*object);
    const base::Bytes once = base::ValueCodec::encode(*value);
    auto reread = base::ValueCodec::decode(once);
    if (!reread || base::ValueCodec::encode(*reread) != once)
        std::abort();
    return 0;
}
