#include "KNClasses/RichText/Emoticons/KNEmotionCacheManager.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLBundle.h"

#include "platform/base/Text.h"

#include <algorithm>
#include <array>

namespace {

// The built-in sets as the client ships them: one text per set, codes separated by ",".
constexpr std::array<std::string_view, 7> kBuiltInSets = {
    "(谄笑),(吃饭),(调皮),(尴尬),(汗),(惊恐),(囧),(可爱),(酷),(流口水),(生病),(叹气),(淘气),(舔),(偷笑),(吻),(色),(晕),"
    "(住嘴),(大笑),(害羞),(口罩),(哭),(困),(难过),(生气),(书呆子),(微笑),(不),(惊讶),(吐),(kb),(sx),(ju),(gl),(yl),"
    "(hold1),(cold),(pelki),(石化),(rs),(sbq),(th),(mb),(tucao),(禅师),(zy),(by),(twg),(good),(走你),(viz),(lt),(fz),"
    "(fog),(scb),(bs)",
    "[al01],[al06],[al08],[al09],[al10],[al11],[al15],[al16],[al17],[al18],[al19],[al20],[al21],[al22],[al24],[al28],"
    "[al29],[al31],[al33],[al34],[al35],[al36],[al38],[al39],[al40],[al41],[al42],[al43],[al44],[al45],[al46],[al47],"
    "[al48],[al49],[al50],[al51]",
    "[jj01],[jj02],[jj03],[jj04],[jj05],[jj06],[jj07],[jj08],[jj09],[jj10],[jj11],[jj12],[jj13],[jj14],[jj15],[jj16],"
    "[jj17],[jj18],[jj19]",
    "[罗小黑--奔跑],[罗小黑--得意],[罗小黑--喵],[罗小黑--哦也],[罗小黑--拍地笑],[罗小黑--扫灰],[罗小黑--生气],"
    "[罗小黑--舒服],[罗小黑--下雪了]",
    "[阿狮马--冲锋枪],[阿狮马--得瑟],[阿狮马--顶牛右边],[阿狮马--扩胸运动],[阿狮马--呸],[阿狮马--上课了],"
    "[阿狮马--双枪],[阿狮马--腿部运动],[阿狮马--压腿运动],[阿狮马--摇头]",
    "[象扑君--纠结],[象扑君--跑],[象扑君--揉脸],[象扑君--撒娇],[象扑君--摔],[象扑君--委屈],[象扑君--舞],[象扑君--摇摆]",
    "[小幺鸡--不要呀],[小幺鸡--疯啦],[小幺鸡--滚筒],[小幺鸡--寂寞呀],[小幺鸡--江南style],[小幺鸡--泪奔],[小幺鸡--麦霸],"
    "[小幺鸡--猫女],[小幺鸡--尿急],[小幺鸡--鸭子舞]",
};

const std::array<std::vector<std::string>, 7>& builtInTables() {
    static const std::array<std::vector<std::string>, 7> tables = [] {
        std::array<std::vector<std::string>, 7> split;
        for (size_t i = 0; i < kBuiltInSets.size(); ++i) {
            split[i] = base::text::split(kBuiltInSets[i], ",");
        }
        return split;
    }();
    return tables;
}

} // namespace

const std::vector<std::string>& KNEmotionCacheManager::builtInCodes(int emotionType) {
    static const std::vector<std::string> kNone;
    if (emotionType < 0 || emotionType >= static_cast<int>(kBuiltInSets.size())) {
        return kNone;
    }
    return builtInTables()[static_cast<size_t>(emotionType)];
}

bool KNEmotionCacheManager::checkDefaultEmotion(std::string_view code) {
    const auto& codes = builtInCodes(0);
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

std::optional<std::string> KNEmotionCacheManager::getEmotionPathWithEscapeCode(std::string_view code) {
    for (const auto& codes : builtInTables()) {
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) {
            continue;
        }
        const auto name = NSStringEx::md5(code);
        const auto path = name ? KLBundle::pathForResource(*name + ".gif") : std::nullopt;
        return path ? std::optional<std::string>(path->string()) : std::nullopt;
    }
    return std::nullopt;
}
