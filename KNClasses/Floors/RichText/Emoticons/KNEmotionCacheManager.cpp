/*
 * Fills the emoticon map with built-in and persisted records, resolves codes to picture files and
 * refreshes the downloaded set. A refresh is judged on a background queue and requested on the
 * main one; the reply becomes a list of records that a single downloader fetches in turn, calling
 * back here to move on after success or failure. Codes outside the tables go another way: a saved
 * file, else a service lookup and then a picture fetch. Downloaded and extra files are named by
 * the digest of their code, so writers and readers must derive it alike.
 */
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionCacheManager.h"

#include "KNClasses/Floors/Components/Gif/KNGifImage.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KCCommon/Netvane/NetvaneOperation.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/KLPropertyList.h"
#include "core/KCConfig.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/Json.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/SharedInstance.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"

#include <array>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <utility>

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

// An empty result stands for a digest that could not be made. Code that joins it to a folder has
// to check for it first, or the path names the folder itself.
std::string digestOf(std::string_view code) {
    return NSStringEx::md5(code).value_or(std::string());
}

bool fileExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// The bundle's emoticon pictures, listed once per resource folder with their full paths: every parse of a text
// looks its codes up, and joining the paths anew each time was most of a lookup.
class BundlePictures {
public:
    // The reset is registered once, on the first call, after the object it refers to exists.
    static BundlePictures& sharedInstance() {
        static base::NoDestructor<BundlePictures> pictures;
        static const base::ResetRegistry::Registration reset("KNEmotionCacheManager bundle pictures",
                                                             [] { pictures->forget(); });
        return *pictures;
    }

    // The full path of the picture file, or empty when the bundle lacks it.
    std::string pathOf(std::string_view name) {
        const std::filesystem::path resources = KLBundle::resourcePath();
        std::lock_guard lock(mutex_);
        // A changed resource folder is listed anew, since the stored full paths would point into
        // the old one. A picture added to the same folder later is not found until forget() is
        // called.
        if (!listed_ || resources.native() != resources_) {
            list(resources);
        }
        // The result is a copy made under the lock, because another thread may empty the table as
        // soon as the lock is released.
        const auto found = name.empty() ? paths_.end() : paths_.find(name);
        return found == paths_.end() ? std::string() : found->second;
    }

    void forget() {
        std::lock_guard lock(mutex_);
        listed_ = false;
        paths_.clear();
    }

private:
    // The caller holds mutex_. A folder that is missing or cannot be read leaves the table empty
    // but still counts as listed, so later lookups do not go to the disk again.
    void list(const std::filesystem::path& resources) {
        paths_.clear();
        const std::filesystem::path folder = resources / KNEmotionCacheManager::kBundleFolder;
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            paths_.emplace(it->path().filename().string(), it->path().string());
        }
        resources_ = resources.native();
        listed_ = true;
    }

    // Together with std::equal_to<> this lets find() take a string_view, so a lookup builds no
    // std::string for its key.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };

    std::mutex mutex_;
    bool listed_ = false;
    std::string resources_;
    // File name -> full path.
    std::unordered_map<std::string, std::string, NameHash, std::equal_to<>> paths_;
};

// prepareDownload() gives the downloader the same folder and digest. The two must stay in step, or
// finished files are not found and count as missing.
std::string downloadedPathOf(std::string_view code) {
    return (KCMainUser::commonPath() / digestOf(code)).string();
}

std::mutex& serviceMutex() {
    static std::mutex mutex;
    return mutex;
}

// Callers hold serviceMutex() for as long as they use the reference. The reset handler takes that
// mutex itself, so it must not run while the same thread holds it.
std::optional<std::string>& serviceOverride() {
    static base::NoDestructor<std::optional<std::string>> url;
    static const base::ResetRegistry::Registration reset("KNEmotionCacheManager service", [] {
        std::lock_guard lock(serviceMutex());
        url->reset();
    });
    return *url;
}

// Without a member folder the path is empty: isNeedUpdate() then reports a refresh as due, and
// saveUpdatedDate() writes nothing.
std::filesystem::path stampFile() {
    const auto folder = KCMainUser::sharedInstance()->userDocumentPath();
    return folder.empty() ? folder : folder / KNEmotionCacheManager::kStampFileName;
}

// "host[:port]" of an "http://host[:port]/..." address.
std::string hostOf(std::string_view url) {
    if (const size_t scheme = url.find("://"); scheme != std::string_view::npos) {
        url.remove_prefix(scheme + 3);
    }
    return std::string(url.substr(0, url.find('/')));
}

} // namespace

KNEmotionCacheManager::KNEmotionCacheManager(Token) : emotionDownLoad_(KNEmojeDownLoad::create()) {}

// The built-in sets go in first and the persisted records are appended to the default one. Their
// files are not looked for here, so a path may name a missing file until the refresh has fetched
// it.
std::shared_ptr<KNEmotionCacheManager> KNEmotionCacheManager::sharedInstance() {
    return base::SharedInstance<KNEmotionCacheManager>::get([] {
        auto made = std::make_shared<KNEmotionCacheManager>(Token{});
        made->initLocalEmotionsData();
        for (auto& record : made->getCacheDefaultEmotion()) {
            made->emotionMap().appendDefaultEmotion(std::move(record));
        }
        return made;
    });
}

// The emoticon map and the list of bundle pictures live outside the instance, so dropping the
// instance alone would leave them filled.
void KNEmotionCacheManager::resetForTesting() {
    base::SharedInstance<KNEmotionCacheManager>::take();
    KNEmotionMap::sharedInstance().clear();
    BundlePictures::sharedInstance().forget();
}

// The position in kBuiltInSets is the type number, so the order there must follow the KNEmotion
// constants. Types such as -1 or 7 give an empty view; the views stay valid for the whole run.
std::string_view KNEmotionCacheManager::builtInTable(int32_t emotionType) {
    if (emotionType < 0 || emotionType >= static_cast<int32_t>(kBuiltInSets.size())) {
        return {};
    }
    return kBuiltInSets[static_cast<size_t>(emotionType)];
}

const std::vector<std::string>& KNEmotionCacheManager::builtInCodes(int32_t emotionType) {
    // The tables are split once, on first use, and language rules make that initialisation
    // thread-safe. The references handed out stay valid for the rest of the run.
    static const std::array<std::vector<std::string>, KNEmotion::kTypeCount> tables = [] {
        std::array<std::vector<std::string>, KNEmotion::kTypeCount> split;
        for (int32_t type = 0; type < KNEmotion::kTypeCount; ++type) {
            split[static_cast<size_t>(type)] = base::text::split(builtInTable(type), ",");
        }
        return split;
    }();
    // The function returns a reference, so an unknown type needs an empty vector that outlives the
    // call.
    static const std::vector<std::string> kNone;
    if (emotionType < 0 || emotionType >= KNEmotion::kTypeCount) {
        return kNone;
    }
    return tables[static_cast<size_t>(emotionType)];
}

// Looks through the default set alone and compares the whole code, brackets included: "(kb)" is
// found, while "kb" and "[al01]" are not.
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
        // This is a bare resource name, not a path; getEmotionWithEscapeCode() looks up the full
        // path when the record is asked for.
        record.setEmotionPath(digestOf(code) + ".gif");
        // The code is moved away here, so the digest above has to be taken first.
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
        record.setEmotionPath(downloadedPathOf(*code));
        record.setEscapeCode(std::string(*code));
        // The stored "icon" is used as a whole address, whereas initNetEmotionsData() has to put
        // the base address in front of the server's value.
        record.setNetURL(std::string(entry["icon"].asString().value_or(std::string_view())));
        records.push_back(std::move(record));
    }
    return records;
}

std::optional<KNEmotion> KNEmotionCacheManager::getEmotionWithEscapeCode(std::string_view code) {
    // Asking for the instance first makes sure the map has been filled before it is searched.
    sharedInstance()->checkEmotion();
    if (auto found = KNEmotionMap::sharedInstance().find(code)) {
        KNEmotion record;
        record.setEmotionType(found->emotionType());
        record.setEmotionPosition(found->emotionPosition());
        record.setEscapeCode(found->escapeCode());
        // A built-in record holds a resource name that is resolved now; a downloaded one holds its
        // full path already. If the bundle lacks the picture, the record comes back with an empty
        // path.
        if (found->emotionPosition() == KNEmotion::kPositionBundle) {
            record.setEmotionPath(BundlePictures::sharedInstance().pathOf(found->emotionPath()));
        } else {
            record.setEmotionPath(found->emotionPath());
        }
        return record;
    }
    // Codes the map does not know may still have a picture saved by saveExtraEmotion(). This asks
    // the file system on every such lookup, and a hit is reported as a downloaded emoticon of the
    // default set.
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

// An unknown code and a built-in one whose picture is missing give the same answer, none; use
// getEmotionWithEscapeCode() to tell them apart.
std::optional<std::string> KNEmotionCacheManager::getEmotionPathWithEscapeCode(std::string_view code) {
    auto record = getEmotionWithEscapeCode(code);
    if (!record || record->emotionPath().empty()) {
        return std::nullopt;
    }
    return record->emotionPath();
}

std::optional<std::string> KNEmotionCacheManager::getExtraEmotionPathWithEscapeCode(std::string_view code) {
    const std::string digest = digestOf(code);
    // Joined with an empty name, the path would be the folder itself, which can exist and would
    // pass for a picture.
    if (digest.empty()) {
        return std::nullopt;
    }
    const std::filesystem::path path = std::filesystem::path(KCDataPersistenceAssistant::bigEmotionPath()) / digest;
    if (!fileExists(path)) {
        return std::nullopt;
    }
    return path.string();
}

// ===== Daily refresh =====

void KNEmotionCacheManager::upEmotionList() {
    sequence_.check();
    // The check reads the stamp and looks for the file of every persisted emoticon, so it is kept
    // off the main thread. The captured reference keeps the manager alive until it has run.
    base::DispatchQueue::global().async([self = shared_from_this()] { self->startupemotion(); });
}

namespace {

// Turns both outcomes into one call of a function, so whoever waits for the refresh goes on after
// a failure too.
class StepDelegate final : public KCEmotionListManagerDelegate {
public:
    explicit StepDelegate(std::function<void()> done) : done_(std::move(done)) {}
    void emotionListManagerDidUpdateSuccess(KNEmotionCacheManager&) override { finish(); }
    void emotionListManagerDidUpdateError(KNEmotionCacheManager&, const KCError&) override { finish(); }

private:
    void finish() {
        // The function is taken out before it is called, so a further notification, even one made
        // from inside it, finds nothing to call.
        if (auto done = std::exchange(done_, nullptr)) {
            done();
        }
    }
    std::function<void()> done_;
};

} // namespace

void KNEmotionCacheManager::upEmotionList(std::function<void()> done) {
    sequence_.check();
    // The manager refers to its delegate weakly, so this member is what keeps the object alive
    // until the outcome is known. It takes the place of the delegate set before, and is set before
    // the check starts so that a quick outcome still reaches it.
    stepDelegate_ = std::make_shared<StepDelegate>(std::move(done));
    setDelegate(stepDelegate_);
    upEmotionList();
}

// Runs off the main thread. A request is made when the interval has passed or a file is missing;
// with a recent stamp and all files present, success is reported without asking the server. The
// same happens when a request is already under way.
void KNEmotionCacheManager::startupemotion() {
    const bool due = isNeedUpdate();
    const bool intact = checkEmotionIntegrality();
    if (!intact || due) {
        // The stamp is written before the request, so a failed request does not make the next
        // check due again. A request made just because files are missing leaves the stamp as it
        // was.
        if (due) {
            saveUpdatedDate();
        }
        isComplete_ = true;
        if (!isRequesting_) {
            base::mainQueue().async([self = shared_from_this()] { self->startRequest(); });
            return;
        }
    }
    // The start-up chain runs on the main thread, so it hears of the outcome there.
    base::mainQueue().async([self = shared_from_this()] { self->tellSuccess(); });
}

// A missing folder, an unreadable stamp or one without a number counts as due, so a first run asks
// the server.
bool KNEmotionCacheManager::isNeedUpdate() const {
    const auto file = stampFile();
    const auto stamp =
        file.empty() ? base::fail(base::kFileDomain, ENOENT, "no member folder") : KLPropertyList::readFile(file);
    if (!stamp || !stamp->isDictionary()) {
        return true;
    }
    const auto date = (*stamp)[kStampKey].asDouble();
    return !date || base::Clock::currentNow() - *date > kRefreshInterval;
}

// Done as far as possible: when nothing can be written, the next check finds no fresh stamp and
// asks again.
void KNEmotionCacheManager::saveUpdatedDate() const {
    const auto file = stampFile();
    if (file.empty()) {
        return;
    }
    base::Value stamp(base::Dictionary{});
    stamp.set(std::string(kStampKey), base::Value(base::Clock::currentNow()));
    if (const auto text = KLPropertyList::write(stamp)) {
        (void)base::AtomicFile::write(file, *text);
    }
}

bool KNEmotionCacheManager::checkEmotionIntegrality() {
    // A processor of its own: this runs off the main thread, where the manager's processor is changed.
    KNEmotionDataProcessor persisted;
    // An empty persisted list counts as incomplete, which makes a first run fetch the list
    // whatever the stamp says.
    if (persisted.loadLocalEmotionList() == 0) {
        return false;
    }
    for (const auto& entry : persisted.localEmotionList()) {
        const auto code = entry["emotion"].asString();
        if (!code || !fileExists(downloadedPathOf(*code))) {
            return false;
        }
    }
    return true;
}

void KNEmotionCacheManager::startRequest() {
    sequence_.check();
    // Asked again although startupemotion() has looked already: two checks may both have queued a
    // start before the first one reached the main queue.
    if (isRequesting_) {
        tellSuccess(); // the request in flight answers for both
        return;
    }
    auto request = KCBaseRequest::create();
    request->setAutoShowError(false);
    // The manager keeps the request in listRequest_, so a strong reference in its callbacks would
    // make a cycle and neither would be freed.
    std::weak_ptr<KNEmotionCacheManager> weak = weak_from_this();
    request->setOnCompletion(base::bindWeak(weak, [](KNEmotionCacheManager& self, const base::Value& reply) {
        self.isComplete_ = true;
        self.initNetEmotionsData(reply);
        // Success means that the list has been taken in; the pictures it names may still be
        // downloading.
        self.tellSuccess();
        self.isRequesting_ = false;
    }));
    request->setOnError(base::bindWeak(weak, [](KNEmotionCacheManager& self, const KCError& error) {
        self.isComplete_ = false;
        self.initCacheDefaultEmotion();
        self.tellError(error);
        self.isRequesting_ = false;
    }));
    if (!signInAgain_) {
        // The observer is registered once and serves later requests as well. It clears
        // isRequesting_ when the sign-in notice has ended the list request; left set, later checks
        // would report success without asking the server.
        signInAgain_ = base::NotificationCenter::defaultCenter().addObserver(
            kNotificationShowAlertLogin, [weak](const base::Notification& notice) {
                auto self = weak.lock();
                // Only when the list request has ended: the notice may be another request's.
                if (!self || !self->isRequesting_ || !self->listRequest_ || self->listRequest_->operation()) {
                    return;
                }
                self->isComplete_ = false;
                self->isRequesting_ = false;
                self->tellError(
                    KCError::errorWithCode(notice.userInfo()["error_code"].asInt64().value_or(0), std::nullopt));
            });
    }
    // Set before sending, so that an answer arriving during the call is not followed by the flag
    // being set again.
    isRequesting_ = true;
    listRequest_ = request;
    request->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                                        {"type", base::Value("all")},
                                        {"isbig", base::Value(int64_t{1})}},
                       kListMethod);
}

// Picks from the server's list what has to be fetched, and hands the processor and the downloader
// matching lists. An empty list or a reply of another shape changes nothing.
void KNEmotionCacheManager::initNetEmotionsData(const base::Value& reply) {
    const std::string baseUrl(reply["base_url"].asString().value_or(std::string_view()));
    const base::Value& list = reply["emoticon_list"];
    if (!list.isArray() || list.asArray().empty()) {
        return;
    }
    emotionDataProcessor_.loadLocalEmotionList();
    base::Array copies;
    std::vector<KNEmotion> records;
    for (const auto& entry : list.asArray()) {
        const auto code = entry["emotion"].asString();
        // A server entry that repeats a code of the built-in default set is left out, so the
        // bundled picture stays in use.
        if (!entry.isDictionary() || !code || code->empty() || checkDefaultEmotion(*code)) {
            continue;
        }
        const std::string path = downloadedPathOf(*code);
        // Both conditions are needed: an entry that is known but whose file has gone is fetched
        // again.
        if (emotionDataProcessor_.hasExistInLocal(entry, baseUrl) && fileExists(path)) {
            continue;
        }
        base::Value copy = entry;
        const std::string address = baseUrl + std::string(entry["icon"].asString().value_or(std::string_view()));
        copy.set("icon", base::Value(address));
        KNEmotion record;
        record.setEmotionType(KNEmotion::kTypeDefault);
        record.setEmotionPosition(KNEmotion::kPositionDownloaded);
        record.setEmotionPath(path);
        record.setEscapeCode(std::string(*code));
        record.setNetURL(address);
        records.push_back(std::move(record));
        copies.push_back(std::move(copy));
    }
    // Starting an empty queue would cancel a download that is still running, so the method leaves
    // before that.
    if (records.empty()) {
        return;
    }
    // The processor needs the entries before the first start(): a file that exists already
    // finishes inside that call, and downloadFinished() then asks the processor to add its code.
    emotionDataProcessor_.setDownloadEmotionList(std::move(copies));
    startNetEmotionDownLoad(std::move(records));
}

// After a failed list request the persisted records are queued instead. Those whose file exists
// finish at once without a transfer, so in effect just the missing pictures are fetched.
void KNEmotionCacheManager::initCacheDefaultEmotion() {
    auto records = getCacheDefaultEmotion();
    if (!records.empty()) {
        startNetEmotionDownLoad(std::move(records));
    }
}

// ===== Download queue =====

void KNEmotionCacheManager::startNetEmotionDownLoad(std::vector<KNEmotion> records) {
    sequence_.check();
    // Cancelling also clears the downloader's delegate, so the download being replaced cannot move
    // the new queue forward. prepareDownload() sets the delegate again.
    emotionDownLoad_->cancel();
    std::optional<KNEmotion> first;
    {
        std::lock_guard lock(queueMutex_);
        downLoadList_ = std::move(records);
        if (!downLoadList_.empty()) {
            // The head is copied so that the download can start after the lock is released:
            // start() may report back at once, and the callbacks take this lock and erase the
            // head.
            first = downLoadList_.front();
        }
    }
    if (first) {
        prepareDownload(*first);
    }
}

// The downloader is reused, so everything that differs between records is set anew, the name
// included, as it would otherwise keep the last one. start() comes last because it reads these
// values and may finish before it returns.
void KNEmotionCacheManager::prepareDownload(const KNEmotion& record) {
    emotionDownLoad_->setUrl(record.netURL());
    emotionDownLoad_->setFilePath(KCMainUser::commonPath().string());
    emotionDownLoad_->setFileName(digestOf(record.escapeCode()));
    emotionDownLoad_->setEmotion(record);
    emotionDownLoad_->setDelegate(std::static_pointer_cast<KNEmotionDownloadDelegate>(shared_from_this()));
    emotionDownLoad_->start();
}

// The head of the list is the record being fetched and stays there until it has been entered. With
// records a and b queued, a is entered and removed, then b is started; after b the list is empty
// and the chain ends.
void KNEmotionCacheManager::downloadFinished(KNEmojeDownLoad& download) {
    sequence_.check();
    std::lock_guard lock(queueMutex_);
    if (downLoadList_.empty()) {
        return;
    }
    KNEmotion first = downLoadList_.front();
    // A picture fetched again because its file was missing may already be in the map, and would
    // otherwise be listed twice.
    if (!checkDownEmotion(first.escapeCode())) {
        emotionMap().appendDefaultEmotion(first);
    }
    if (download.emotion()) {
        emotionDataProcessor_.checkAndAddEmotion(download.emotion()->escapeCode());
    }
    downLoadList_.erase(downLoadList_.begin());
    if (!downLoadList_.empty()) {
        prepareDownload(downLoadList_.front());
    }
}

// The failed record is dropped without another try so that the rest can go on, and it is not added
// to the map. A later list reply queues it again as long as its file is missing.
void KNEmotionCacheManager::downloadFaild(KNEmojeDownLoad& /*download*/, const net::Error& /*error*/) {
    std::lock_guard lock(queueMutex_);
    if (downLoadList_.empty()) {
        return;
    }
    downLoadList_.erase(downLoadList_.begin());
    if (!downLoadList_.empty()) {
        prepareDownload(downLoadList_.front());
    }
}

bool KNEmotionCacheManager::checkDownEmotion(std::string_view code) const {
    return emotionMap().defaultEmotionsContain(code);
}

// Returns a copy, so the caller can go through it while downloads change the queue.
std::vector<KNEmotion> KNEmotionCacheManager::downLoadList() const {
    std::lock_guard lock(queueMutex_);
    return downLoadList_;
}

// ===== Delegate =====

std::weak_ptr<KCEmotionListManagerDelegate> KNEmotionCacheManager::delegate() const {
    std::lock_guard lock(delegateMutex_);
    return delegate_;
}

void KNEmotionCacheManager::setDelegate(std::weak_ptr<KCEmotionListManagerDelegate> delegate) {
    std::lock_guard lock(delegateMutex_);
    delegate_ = std::move(delegate);
}

void KNEmotionCacheManager::tellSuccess() {
    // delegate() has released its lock by the time the listener is called, so the listener may
    // call setDelegate() itself. The locked pointer keeps it alive during the call.
    if (auto listener = delegate().lock()) {
        listener->emotionListManagerDidUpdateSuccess(*this);
    }
}

void KNEmotionCacheManager::tellError(const KCError& error) {
    if (auto listener = delegate().lock()) {
        listener->emotionListManagerDidUpdateError(*this, error);
    }
}

// ===== Codes outside the tables =====

std::string KNEmotionCacheManager::codeServiceURL() {
    std::lock_guard lock(serviceMutex());
    // An address set by setCodeServiceURL() comes before the configured host. An empty result
    // means there is no service, and getExtraEmotionWithEscapeCode() then reports an error.
    if (serviceOverride()) {
        return *serviceOverride();
    }
    const std::string host = KCConfig::host("emoticon");
    return host.empty() ? std::string() : "http://" + host;
}

// An empty address removes the override and brings the configured host back.
void KNEmotionCacheManager::setCodeServiceURL(std::string url) {
    std::lock_guard lock(serviceMutex());
    serviceOverride() = url.empty() ? std::nullopt : std::optional<std::string>(std::move(url));
}

// The reference is good until a call finds a different host and replaces the engine, so it should
// be asked for anew and not stored.
NetvaneEngine& KNEmotionCacheManager::networkEngine() {
    const std::string host = hostOf(codeServiceURL());
    if (!networkEngine_ || networkEngine_->apiPath() != host) {
        // Keyed by the host so that a changed service address gets an engine of its own.
        networkEngine_ = std::make_shared<NetvaneEngine>(host, host);
    }
    return *networkEngine_;
}

// Folder and name must match those of getExtraEmotionPathWithEscapeCode(), which finds the picture
// again on the next lookup.
bool KNEmotionCacheManager::saveExtraEmotion(std::string_view code, const base::Bytes& data) {
    const std::string digest = digestOf(code);
    if (digest.empty()) {
        return false;
    }
    return base::AtomicFile::write(std::filesystem::path(KCDataPersistenceAssistant::bigEmotionPath()) / digest, data)
        .has_value();
}

// A saved picture is handed over before the method returns, with a null value in place of the
// service's reply; otherwise the outcome comes later through one of the callbacks. Either callback
// may be empty.
void KNEmotionCacheManager::getExtraEmotionWithEscapeCode(std::string_view code, ExtraCompletion completion,
                                                          ExtraError error) {
    if (const auto path = getExtraEmotionPathWithEscapeCode(code)) {
        if (auto image = KNGifImage::imageWithContentsOfFile(*path)) {
            if (completion) {
                completion(KNExtraEmotion{base::Value(), std::move(image)});
            }
            return;
        }
        // A file that is no picture is fetched again.
        std::error_code ignored;
        std::filesystem::remove(*path, ignored);
    }
    // Holds its own copy of the error callback, because the network handlers use it after this
    // method has returned.
    const auto fail = [error](std::string_view message, int64_t number) {
        if (error) {
            error(KCError::errorWithCode(number, message));
        }
    };
    const auto encoded = NSStringEx::urlEncode(code);
    const std::string service = codeServiceURL();
    // The engine is asked for only when there is an address, since networkEngine() would otherwise
    // make one for an empty host.
    auto operation = encoded && !service.empty()
                         ? networkEngine().operationWithURLString(service + std::string(kCodePath) + *encoded)
                         : nullptr;
    if (!operation) {
        fail(kServiceFailedMessage, KCError::kBrokenReplyCode);
        return;
    }
    std::weak_ptr<KNEmotionCacheManager> weak = weak_from_this();
    operation->onCompletion(
        [weak, code = std::string(code), completion, error, fail](const std::shared_ptr<NetvaneOperation>& done) {
            const auto text = done->responseString();
            // Missing text and broken JSON both end as a null value, so the check below covers
            // them together with replies that are no dictionary.
            const base::Value reply = text ? base::Json::read(*text).value_or(base::Value()) : base::Value();
            if (!reply.isDictionary()) {
                fail(kServiceFailedMessage, KCError::kBrokenReplyCode);
                return;
            }
            if (reply.contains("errorcode")) {
                fail(kUnknownCodeMessage, reply["error_code"].asInt64().value_or(0));
                return;
            }
            auto self = weak.lock();
            if (!self) {
                return;
            }
            // A reply without an address gives an empty text, which getImageFromUrl() reports as a
            // failed picture.
            const std::string address(reply["picAddress"].asString().value_or(std::string_view()));
            // The picture fetch knows nothing of the lookup and passes a null value, so its
            // completion is wrapped to give the caller the service's reply together with the
            // picture.
            self->getImageFromUrl(
                address, code,
                [reply, completion](const KNExtraEmotion& picture) {
                    if (completion) {
                        completion(KNExtraEmotion{reply, picture.picObject});
                    }
                },
                error);
        },
        [fail](const net::Error&) { fail(kServiceFailedMessage, KCError::kBrokenReplyCode); });
    networkEngine().enqueueOperation(operation);
}

// The code does not influence the request; it only names the file the picture is saved under. An
// empty address or one the engine refuses fails before the method returns.
void KNEmotionCacheManager::getImageFromUrl(std::string_view url, std::string_view code, ExtraCompletion completion,
                                            ExtraError error) {
    const auto fail = [error] {
        if (error) {
            error(KCError::errorWithCode(KCError::kBrokenReplyCode, kPictureFailedMessage));
        }
    };
    auto operation = url.empty() ? nullptr : networkEngine().operationWithURLString(url);
    if (!operation) {
        fail();
        return;
    }
    operation->onCompletion(
        [code = std::string(code), completion, fail](const std::shared_ptr<NetvaneOperation>& done) {
            const auto data = done->responseData();
            // Data are decoded before they are saved, so an error page or a broken picture does
            // not get into the folder.
            auto image = data ? KNGifImage::imageWithData(*data) : nullptr;
            if (!image) {
                fail();
                return;
            }
            // The result is ignored on purpose of use: the picture is in memory and is handed over
            // anyway, and if saving failed the next lookup fetches it again.
            saveExtraEmotion(code, *data);
            if (completion) {
                completion(KNExtraEmotion{base::Value(), std::move(image)});
            }
        },
        [fail](const net::Error&) { fail(); });
    networkEngine().enqueueOperation(operation);
}
