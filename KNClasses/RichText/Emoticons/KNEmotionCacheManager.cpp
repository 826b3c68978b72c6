/*
 * Turns emoticon codes into records and picture paths. The records live in the shared
 * KNEmotionMap, not in the manager: the first getInstance() fills it from the built-in texts and
 * then from the persisted downloads. A lookup triggers that load, asks the map, and only for a
 * code the map lacks tests the extra picture folder on disk. The MD5 of the code links all three
 * sources to their files, so a code must be hashed exactly as written, brackets included.
 */
#include "KNClasses/RichText/Emoticons/KNEmotionCacheManager.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLBundle.h"

#include "platform/base/Text.h"

#include <array>
#include <filesystem>
#include <mutex>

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

std::mutex& instanceMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<KNEmotionCacheManager>& instanceSlot() {
    static std::shared_ptr<KNEmotionCacheManager> manager;
    return manager;
}

// Gives an empty string when no digest can be made; a caller that joins the result to a folder has
// to consider that case.
std::string digestOf(std::string_view code) {
    return NSStringEx::md5(code).value_or(std::string());
}

// The error_code overload keeps a file system error from throwing; such an error counts as a
// missing file.
bool fileExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

std::string downloadedPathOf(std::string_view code) {
    return (KCMainUser::commonPath() / digestOf(code)).string();
}

} // namespace

KNEmotionCacheManager::KNEmotionCacheManager(Token) {}

// Loading happens under the lock, so a second thread waits and then gets a manager whose tables
// are filled. The slot is assigned last: if loading throws, it stays empty and the next call
// starts over. Nothing called during loading may call getInstance(), because the mutex is not
// recursive.
std::shared_ptr<KNEmotionCacheManager> KNEmotionCacheManager::getInstance() {
    std::lock_guard lock(instanceMutex());
    auto& manager = instanceSlot();
    if (!manager) {
        auto made = std::make_shared<KNEmotionCacheManager>(Token{});
        made->initLocalEmotionsData();
        for (auto& record : made->getCacheDefaultEmotion()) {
            made->emotionMap().appendDefaultEmotion(std::move(record));
        }
        manager = std::move(made);
    }
    return manager;
}

void KNEmotionCacheManager::resetForTesting() {
    std::lock_guard lock(instanceMutex());
    instanceSlot().reset();
    // The map is an object of its own and outlives the manager, so dropping the manager alone
    // would leave the old records in place.
    KNEmotionMap::getInstance().clear();
}

std::string_view KNEmotionCacheManager::builtInTable(int32_t emotionType) {
    if (emotionType < 0 || emotionType >= static_cast<int32_t>(kBuiltInSets.size())) {
        return {};
    }
    return kBuiltInSets[static_cast<size_t>(emotionType)];
}

// The texts are split once, on the first call, and the static result is kept, so the returned
// references stay valid while the program runs. The tables are sized by kTypeCount but
// builtInTable() is bounded by kBuiltInSets, so a new set has to be added to both.
const std::vector<std::string>& KNEmotionCacheManager::builtInCodes(int32_t emotionType) {
    static const std::array<std::vector<std::string>, KNEmotion::kTypeCount> tables = [] {
        std::array<std::vector<std::string>, KNEmotion::kTypeCount> split;
        for (int32_t type = 0; type < KNEmotion::kTypeCount; ++type) {
            split[static_cast<size_t>(type)] = base::text::split(builtInTable(type), ",");
        }
        return split;
    }();
    static const std::vector<std::string> kNone;
    if (emotionType < 0 || emotionType >= KNEmotion::kTypeCount) {
        return kNone;
    }
    return tables[static_cast<size_t>(emotionType)];
}

// Compares whole codes with their brackets: "(汗)" is found, "汗" is not. Downloaded emoticons do
// not count, even though they share the default type.
bool KNEmotionCacheManager::checkDefaultEmotion(std::string_view code) {
    for (const auto& known : builtInCodes(KNEmotion::kTypeDefault)) {
        if (known == code) {
            return true;
        }
    }
    return false;
}

std::vector<KNEmotion> KNEmotionCacheManager::initLocalEmotionArray(std::string_view table, int32_t emotionType) {
    std::vector<KNEmotion> records;
    for (auto& code : base::text::split(table, ",")) {
        KNEmotion record;
        record.setEmotionType(emotionType);
        record.setEmotionPosition(KNEmotion::kPositionBundle);
        // Must come before the code is moved into the record below, since the digest is taken from
        // it. Only the file name is stored; getEmotionWithEscapeCode() resolves it to a bundle
        // path.
        record.setEmotionPath(digestOf(code) + ".gif");
        record.setEscapeCode(std::move(code));
        records.push_back(std::move(record));
    }
    return records;
}

void KNEmotionCacheManager::initLocalEmotionsData() {
    for (int32_t type = 0; type < KNEmotion::kTypeCount; ++type) {
        emotionMap().setEmotions(type, initLocalEmotionArray(builtInTable(type), type));
    }
}

std::vector<KNEmotion> KNEmotionCacheManager::getCacheDefaultEmotion() {
    std::vector<KNEmotion> records;
    const base::Value list = KCDataPersistenceAssistant::getDefauleEmotionList();
    // Anything but an array, such as a missing list, means there are no downloads.
    if (!list.isArray()) {
        return records;
    }
    for (const auto& entry : list.asArray()) {
        const auto code = entry["emotion"].asString();
        if (!code || code->empty()) {
            continue; // an entry without a code names no picture
        }
        KNEmotion record;
        record.setEmotionType(KNEmotion::kTypeDefault);
        record.setEmotionPosition(KNEmotion::kPositionDownloaded);
        // Unlike a built-in record, this one holds a full path already. The file is not tested
        // here, so a record can name a picture that is not on disk.
        record.setEmotionPath(downloadedPathOf(*code));
        record.setEscapeCode(std::string(*code));
        // A missing icon becomes an empty URL; the record is kept all the same.
        record.setNetURL(std::string(entry["icon"].asString().value_or(std::string_view())));
        records.push_back(std::move(record));
    }
    return records;
}

std::optional<KNEmotion> KNEmotionCacheManager::getEmotionWithEscapeCode(std::string_view code) {
    // Called for its side effect: the first lookup loads the tables that the next line searches.
    getInstance()->checkEmotion();
    if (auto found = KNEmotionMap::getInstance().find(code)) {
        // A new record is filled because the path may be rewritten and the map's own record must
        // keep its short form. The net URL is not carried over.
        KNEmotion record;
        record.setEmotionType(found->emotionType());
        record.setEmotionPosition(found->emotionPosition());
        record.setEscapeCode(found->escapeCode());
        // A stored "<md5>.gif" is looked up as "emoticons/<md5>.gif". If the bundle lacks it, the
        // record is still returned with an empty path, and the extra folder is not tried.
        if (found->emotionPosition() == KNEmotion::kPositionBundle) {
            const auto path = KLBundle::pathForResource(std::string(kBundleFolder) + "/" + found->emotionPath());
            record.setEmotionPath(path ? path->string() : std::string());
        } else {
            record.setEmotionPath(found->emotionPath());
        }
        return record;
    }
    // The record made here is not added to the map, so each lookup of such a code tests the disk
    // again and notices a picture that has arrived or gone since.
    if (auto extra = getExtraEmotionPathWithEscapeCode(code)) {
        KNEmotion record;
        record.setEmotionType(KNEmotion::kTypeDefault);
        record.setEmotionPosition(KNEmotion::kPositionDownloaded);
        record.setEmotionPath(std::move(*extra));
        record.setEscapeCode(std::string(code));
        return record;
    }
    return std::nullopt;
}

std::optional<std::string> KNEmotionCacheManager::getEmotionPathWithEscapeCode(std::string_view code) {
    auto record = getEmotionWithEscapeCode(code);
    // An empty path is how a known code without a bundle picture shows up; here it is treated like
    // an unknown code.
    if (!record || record->emotionPath().empty()) {
        return std::nullopt;
    }
    return record->emotionPath();
}

std::optional<std::string> KNEmotionCacheManager::getExtraEmotionPathWithEscapeCode(std::string_view code) {
    const std::string digest = digestOf(code);
    // Joined to an empty name, the path would be the folder itself, which could exist and pass for
    // a picture.
    if (digest.empty()) {
        return std::nullopt;
    }
    const std::filesystem::path path = std::filesystem::path(KCDataPersistenceAssistant::bigEmotionPath()) / digest;
    if (!fileExists(path)) {
        return std::nullopt;
    }
    return path.string();
}
