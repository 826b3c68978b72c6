// Signing one API call (12 parameters: the frame's common ones and a Chinese status text) beside computing
// the bare MD5 of the same signing text. The ratio shows what the cut, the sort and the part building cost.
#include "KLBaseLibs/KLUtility.h"

#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>

namespace {

const base::Dictionary& statusParams() {
    static const base::Dictionary params{
        {"api_key", "7c1e94d05ab34f2896e1d0c3b7a5f462"},
        {"v", "1.0"},
        {"uniq_id", "6F9619FF-8B86-D011-B42D-00C04FC964FF"},
        {"format", "json"},
        {"client_info", R"({"model":"iPhone5,2","uniqid":"6F9619FF-8B86-D011-B42D-00C04FC964FF","mac":)"
                        R"("6F9619FF-8B86-D011-B42D-00C04FC964FF","os":"iPhone OS6.1","screen":"1136X640",)"
                        R"("from":"9100301","version":"5.9","other":"46000,"})"},
        {"call_id", 1361234567.123},
        {"gz", "compression"},
        {"misc", "1001:3,1002:1"},
        {"session_key", "3.2f0e4c1b9a8d7e6f5a4b3c2d1e0f9a8b.3600.1361238167-600000123"},
        {"status", "今天天气真好，和朋友们一起去西湖边散步，拍了很多照片，晚上还吃了正宗的杭帮菜😀，"
                   "下次还要再来！#旅行# @小明 一起来吧"},
        {"privacy", 0},
        {"place_id", "B2094757D06FA2FD4A92"},
    };
    return params;
}

// The text the signature hashes, built once for the baseline: here the keys' order is the parts' order, and
// every long value is cut to 50 units.
std::string signingText() {
    std::string text;
    for (const auto& [key, value] : statusParams()) {
        const auto textValue = value.asString();
        text +=
            key + "=" + (textValue ? KLUtility::signingCut(*textValue, 50) : NSObjectKNAdditions::description(value));
    }
    return text + "d49b0e2a7f6c4183b5e2096ad1c47f3e";
}

void BM_Signature(benchmark::State& state) {
    const base::Dictionary& params = statusParams();
    for (auto _ : state) {
        benchmark::DoNotOptimize(KLUtility::signature(params, "d49b0e2a7f6c4183b5e2096ad1c47f3e", 50));
    }
}
BENCHMARK(BM_Signature);

void BM_Md5Only(benchmark::State& state) {
    const std::string text = signingText();
    if (KLUtility::signature(statusParams(), "d49b0e2a7f6c4183b5e2096ad1c47f3e", 50) != NSStringEx::md5(text)) {
        state.SkipWithError("the baseline hashes another text than the signature");
        return;
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    static constexpr char digits[] = "0123456789abcdef";
    for (auto _ : state) {
        unsigned int size = 0;
        EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_md5(), nullptr);
        std::string hex(size * 2, '0');
        for (unsigned int i = 0; i < size; ++i) {
            hex[2 * i] = digits[digest[i] >> 4];
            hex[2 * i + 1] = digits[digest[i] & 0xF];
        }
        benchmark::DoNotOptimize(hex);
    }
}
BENCHMARK(BM_Md5Only);

} // namespace

// Rounds of the two sides alternate in random order; the medians are the figures to compare.
CLIENT_BENCHMARK_MAIN("--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                      "--benchmark_report_aggregates_only=true");
