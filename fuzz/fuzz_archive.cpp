// Archives are read back from disk, where a crash or another program may have left anything. The reader
// must give an object or nothing, and whatever payload it accepts must re-encode stably.
#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "fuzz/FramedPayload.h"
#include "platform/base/ValueCodec.h"

#include <cstdlib>
#include <cstring>

namespace {

// Holds its own type both in a list and singly, so that decoding and encoding recurse through
// nested objects.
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

// Registered during static initialisation, before the first input runs. The name must equal what
// archiveClassName returns, since that ties an archived object to this factory.
const base::ArchiveRegistration registration("FuzzNode", [](base::KeyedUnarchiver& coder) {
    auto node = std::make_shared<Node>();
    node->number = coder.decodeInt64ForKey("number");
    node->name = coder.decodeStringForKey("name");
    node->children = coder.decodeObjectsForKey<Node>("children");
    node->next = coder.decodeObjectForKey<Node>("next");
    // Node never encodes these three keys; reading them runs the bool, double and bytes decoders
    // on whatever the input stores there.
    coder.decodeBoolForKey("flag");
    coder.decodeDoubleForKey("real");
    coder.decodeBytesForKey("blob");
    return node;
});

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The raw input goes in first, without a valid header made for it, so the header checks are
    // exercised too.
    base::KeyedUnarchiver::unarchiveObjectWithData<Node>(std::span(data, size));

    const base::Bytes archive = fuzzsupport::framed(data, size);
    auto value = base::KeyedUnarchiver::unarchiveValueWithData(archive);
    if (!value)
        return 0;
    // The new archive is dropped: this only runs the encoder over decoded objects.
    if (auto object = base::KeyedUnarchiver::decodeObject(*value))
        base::KeyedArchiver::archivedData(*object);
    // The comparison is between two encodings, not with the input: encoding, decoding and encoding
    // again must reproduce the same bytes.
    const base::Bytes once = base::ValueCodec::encode(*value);
    auto reread = base::ValueCodec::decode(once);
    if (!reread || base::ValueCodec::encode(*reread) != once)
        std::abort();
    return 0;
}
