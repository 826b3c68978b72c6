// Reading a feed reply into base::Value beside simdjson's DOM parse of the same bytes walked into a plain tree of
// values (objects' entries sorted by key, as the client's dictionaries are; the texts copied; all of a document in
// one arena): what a program that keeps the reply as a tree does with the bare library.
#include "bench/BenchMain.h"
#include "platform/base/Json.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// A feed page of about 200 KB: items with 64-bit ids, Chinese texts, users, pictures and nested comments.
std::string feedDocument() {
    static const char* texts[] = {
        "今天天气真好，和朋友们一起去公园散步，拍了很多照片，分享给大家看看！",
        "刚刚看完一部电影，剧情非常感人，推荐大家去看。",
        "周末加班中……什么时候才能放假啊😭",
        "新开的餐厅味道不错，价格也很实惠，下次还来。",
        "祝大家新年快乐，万事如意！",
    };
    std::string out = R"({"count":200,"has_more":1,"feed_list":[)";
    for (int i = 0; i < 200; ++i) {
        const std::string n = std::to_string(i);
        if (i)
            out += ',';
        out += R"({"id":)" + std::to_string(8000000000000000000LL + i * 7919LL) + R"(,"type":)" +
               std::to_string(500 + i % 7) + R"(,"time":)" + std::to_string(1357000000000LL + i * 60000LL) +
               R"(,"actor_id":)" + std::to_string(600000000 + i) + R"(,"actor_name":"用户)" + n +
               R"(","head_url":"http:\/\/img.example.com\/head\/)" + n + R"(.jpg","title":")" + texts[i % 5] +
               R"(","lbs":{"lat":39.9)" + n + R"(,"lon":116.3)" + n + R"(,"name":"北京市海淀区"},"like_count":)" +
               std::to_string(i * 3) + R"(,"liked":)" + (i % 2 ? "true" : "false") +
               R"(,"photos":[{"url":"http:\/\/img.example.com\/p\/)" + n +
               R"(_1.jpg","w":640,"h":480},{"url":"http:\/\/img.example.com\/p\/)" + n +
               R"(_2.jpg","w":480,"h":640}],"comment_list":[)";
        for (int c = 0; c < 3; ++c) {
            if (c)
                out += ',';
            out += R"({"id":)" + std::to_string(9000000000LL + i * 10 + c) + R"(,"user_id":)" +
                   std::to_string(200000000 + c) + R"(,"user_name":"评论者)" + std::to_string(c) + R"(","content":")" +
                   texts[(i + c + 1) % 5] + R"(","time":)" + std::to_string(1357000000000LL + c) + R"(,"score":)" +
                   std::to_string(c * 0.5) + "}";
        }
        out += "]}";
    }
    out += "]}";
    return out;
}

const std::string& document() {
    static const std::string text = feedDocument();
    return text;
}

void BM_ValueJsonRead(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        auto result = base::Json::read(text);
        if (!result) {
            state.SkipWithError(result.error().message().c_str());
            break;
        }
        benchmark::DoNotOptimize(*result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ValueJsonRead);

void BM_SimdjsonDomParse(benchmark::State& state) {
    const std::string& text = document();
    simdjson::dom::parser parser;
    for (auto _ : state) {
        // The same entry point as the reader: unpadded bytes, copied into the parser's buffer.
        simdjson::dom::element root;
        if (parser.parse(text.data(), text.size()).get(root))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SimdjsonDomParse);

// The bare tree: values of 16 bytes, every text, array and object of a document in one arena taken in large
// pieces, objects' entries sorted by key for look-up by binary search, as the client's dictionaries are.
struct BareEntry;

struct BareValue {
    enum class Kind : uint8_t { Null, Bool, Int64, Double, String, Array, Object };
    Kind kind = Kind::Null;
    uint32_t count = 0; // a string's bytes, an array's items, an object's entries
    union {
        bool boolean;
        int64_t integer;
        double real;
        const char* text;
        BareValue* items;
        BareEntry* entries;
    };
};

struct BareEntry {
    std::string_view key;
    BareValue value;
};

class BareArena {
public:
    template <class T> T* take(size_t count) {
        const size_t bytes = (count * sizeof(T) + 15) & ~size_t(15);
        if (used_ + bytes > size_) {
            size_ = std::max(bytes, kPiece);
            pieces_.push_back(std::make_unique<std::byte[]>(size_));
            used_ = 0;
        }
        std::byte* at = pieces_.back().get() + used_;
        used_ += bytes;
        return reinterpret_cast<T*>(at);
    }
    std::string_view copy(std::string_view text) {
        char* at = take<char>(text.size());
        std::memcpy(at, text.data(), text.size());
        return {at, text.size()};
    }

private:
    static constexpr size_t kPiece = 64 * 1024;
    std::vector<std::unique_ptr<std::byte[]>> pieces_;
    size_t size_ = 0;
    size_t used_ = 0;
};

struct BareDocument {
    BareArena arena;
    BareValue root;
};

void bareTree(simdjson::dom::element element, BareValue& out, BareArena& arena) {
    switch (element.type()) {
    case simdjson::dom::element_type::ARRAY: {
        const simdjson::dom::array array = element.get_array().value_unsafe();
        out.kind = BareValue::Kind::Array;
        out.count = static_cast<uint32_t>(array.size());
        out.items = arena.take<BareValue>(out.count);
        BareValue* next = out.items;
        for (simdjson::dom::element item : array) {
            bareTree(item, *::new (next++) BareValue, arena);
        }
        return;
    }
    case simdjson::dom::element_type::OBJECT: {
        const simdjson::dom::object object = element.get_object().value_unsafe();
        out.kind = BareValue::Kind::Object;
        out.count = static_cast<uint32_t>(object.size());
        out.entries = arena.take<BareEntry>(out.count);
        BareEntry* next = out.entries;
        for (simdjson::dom::key_value_pair field : object) {
            BareEntry* entry = ::new (next++) BareEntry{arena.copy(field.key), {}};
            bareTree(field.value, entry->value, arena);
        }
        std::sort(out.entries, out.entries + out.count,
                  [](const BareEntry& a, const BareEntry& b) { return a.key < b.key; });
        return;
    }
    case simdjson::dom::element_type::INT64:
        out.kind = BareValue::Kind::Int64;
        out.integer = element.get_int64().value_unsafe();
        return;
    case simdjson::dom::element_type::UINT64: // beyond int64: a double, as the client reads it
        out.kind = BareValue::Kind::Double;
        out.real = static_cast<double>(element.get_uint64().value_unsafe());
        return;
    case simdjson::dom::element_type::DOUBLE:
        out.kind = BareValue::Kind::Double;
        out.real = element.get_double().value_unsafe();
        return;
    case simdjson::dom::element_type::STRING: {
        const std::string_view text = arena.copy(element.get_string().value_unsafe());
        out.kind = BareValue::Kind::String;
        out.count = static_cast<uint32_t>(text.size());
        out.text = text.data();
        return;
    }
    case simdjson::dom::element_type::BOOL:
        out.kind = BareValue::Kind::Bool;
        out.boolean = element.get_bool().value_unsafe();
        return;
    case simdjson::dom::element_type::NULL_VALUE:
        out.kind = BareValue::Kind::Null;
        return;
    }
}

void BM_SimdjsonDomTree(benchmark::State& state) {
    const std::string& text = document();
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(text.data(), text.size()).get(root)) {
            state.SkipWithError("parse failed");
            break;
        }
        auto tree = std::make_unique<BareDocument>();
        bareTree(root, tree->root, tree->arena);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SimdjsonDomTree);

void BM_ValueJsonWrite(benchmark::State& state) {
    const base::Value value = base::Json::read(document()).value_or(base::Value());
    for (auto _ : state) {
        std::string out = base::Json::write(value);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document().size()));
}
BENCHMARK(BM_ValueJsonWrite);

} // namespace

// Rounds of the two sides alternate in random order; the medians are the figures to compare.
CLIENT_BENCHMARK_MAIN("--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                      "--benchmark_report_aggregates_only=true");
