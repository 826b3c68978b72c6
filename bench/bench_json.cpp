// Reading a feed reply into base::Value beside simdjson's own DOM parse of the same bytes.
#include "bench/BenchMain.h"
#include "platform/base/Json.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <string>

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
            state.SkipWithError(result.error().c_str());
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
