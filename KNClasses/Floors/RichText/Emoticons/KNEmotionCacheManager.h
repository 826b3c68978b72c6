#pragma once
// Everything about emoticons beyond the text that carries them: the seven built-in sets loaded into the
// tables (KNEmotionMap) when the manager is first used, the emoticons downloaded earlier appended to the
// default set, and the lookups that turn a code as written in a text ("(微笑)", "[al06]", brackets included)
// into its record and picture file.
//
// Pictures are named by the lower-case hex MD5 of the code: built-in ones are GIF resources of the bundle,
// "emoticons/<md5>.gif"; downloaded ones are files "<Documents>/common/<md5>"; pictures fetched one at a time
// for codes outside every set are files "<Documents>/common/bigEmotion/<md5>".
//
// The downloadable emoticons of the server are refreshed at most once a day (upEmotionList: the list
// "status/getBigEmoticons", then the missing pictures one at a time through one resumable downloader), and
// the picture of a code that no table knows is fetched on demand from the code-to-picture service
// ("<service>/getcodeurl/ios/<code>"). An emoticon joins the default set only once its picture has arrived.
//
// Lookups: any thread (they read the tables under the map's lock and never wait for the network). The
// refresh checks its files on a global queue; requests, downloads and every callback run on the main thread.

#include "KNClasses/Floors/RichText/Emoticons/KNEmojeDownLoad.h"
#include "KNClasses/Floors/RichText/Emoticons/KNEmotion.h"
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionDataProcessor.h"
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionMap.h"

#include "KCCommon/KCError.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KCBaseRequest;
class KNGifImage;
class KNEmotionCacheManager;
class NetvaneEngine;

// Told the outcome of a list refresh (on the main thread).
class KCEmotionListManagerDelegate {
public:
    virtual ~KCEmotionListManagerDelegate() = default;
    virtual void emotionListManagerDidUpdateSuccess(KNEmotionCacheManager& manager) = 0;
    virtual void emotionListManagerDidUpdateError(KNEmotionCacheManager& manager, const KCError& error) = 0;
};

// What a fetched extra picture gives: the service's reply (empty when the picture was on disk) and the
// picture itself ("picObject").
struct KNExtraEmotion {
    base::Value info;
    std::shared_ptr<KNGifImage> picObject;
};

class KNEmotionCacheManager : public KNEmotionDownloadDelegate,
                              public std::enable_shared_from_this<KNEmotionCacheManager> {
    struct Token {
        explicit Token() = default;
    };

public:
    // The bundle folder of the built-in pictures.
    static constexpr std::string_view kBundleFolder = "emoticons";
    static constexpr std::string_view kListMethod = "status/getBigEmoticons";
    // The daily stamp: a property list in the member's folder.
    static constexpr std::string_view kStampFileName = "LAST_EMOTION_UPDATE_FILE.data";
    static constexpr std::string_view kStampKey = "LAST_EMOTION_UPDATE_TIME_KEY";
    static constexpr double kRefreshInterval = 86400;
    static constexpr std::string_view kCodePath = "/getcodeurl/ios/";
    static constexpr std::string_view kServiceFailedMessage = "系统服务出错，请稍候重试(-1)";
    static constexpr std::string_view kUnknownCodeMessage = "表情不存在。";
    static constexpr std::string_view kPictureFailedMessage = "下载表情失败，请稍候重试(-1)";

    using ExtraCompletion = std::function<void(const KNExtraEmotion& result)>;
    using ExtraError = std::function<void(const KCError& error)>;

    explicit KNEmotionCacheManager(Token);
    // The one manager, created (with the tables) on first use, never freed.
    static std::shared_ptr<KNEmotionCacheManager> sharedInstance();
    // Tests: forgets the manager and empties the tables, as a new process would start.
    static void resetForTesting();

    // --- Lookups
    // The record of the code with a path usable as a file path: the bundle picture's full path (empty when
    // the bundle lacks it) or the downloaded file's; else a record of the extra picture when one exists;
    // else nothing. Codes compare exactly.
    static std::optional<KNEmotion> getEmotionWithEscapeCode(std::string_view code);
    // The path of that record; nothing when there is none or it has no picture.
    static std::optional<std::string> getEmotionPathWithEscapeCode(std::string_view code);
    // "<bigEmotion>/<md5>" when that file exists.
    static std::optional<std::string> getExtraEmotionPathWithEscapeCode(std::string_view code);
    // One of the 57 built-in default codes.
    static bool checkDefaultEmotion(std::string_view code);

    // --- Tables
    // A built-in set as the client ships it: its codes joined by ","; empty for a number that is no set.
    static std::string_view builtInTable(int32_t emotionType);
    // The codes of a built-in set in keyboard order.
    static const std::vector<std::string>& builtInCodes(int32_t emotionType);
    // One bundle record per code of the table text, in text order.
    static std::vector<KNEmotion> initLocalEmotionArray(std::string_view table, int32_t emotionType);
    // The records of the persisted downloads (files in the common folder, present or not).
    std::vector<KNEmotion> getCacheDefaultEmotion();

    KNEmotionMap& emotionMap() const { return KNEmotionMap::sharedInstance(); }
    KNEmotionDataProcessor& emotionDataProcessor() { return emotionDataProcessor_; }
    // Fills the built-in sets of the map.
    void initLocalEmotionsData();
    // The bar that hosts the keyboard calls it after sharedInstance(); there is nothing left to check.
    void checkEmotion() {}

    // --- Daily refresh
    // Checks the stamp and the persisted pictures on a global queue; requests the list when the day is over
    // or a persisted picture is missing (or none is persisted), else tells the delegate success.
    void upEmotionList();
    // The start-up chain's step: becomes the delegate itself and calls `done` once, on the main thread, after
    // the refresh succeeded or failed.
    void upEmotionList(std::function<void()> done);
    // The check itself, on the calling thread (upEmotionList runs it on a global queue).
    void startupemotion();
    bool isNeedUpdate() const;
    void saveUpdatedDate() const;
    bool checkEmotionIntegrality();
    // Main thread: the list request; the answer reaches the delegate.
    void startRequest();
    // The list reply: what needs a download joins the queue.
    void initNetEmotionsData(const base::Value& reply);
    // After a failed list request: the persisted emoticons are offered to the downloader again.
    void initCacheDefaultEmotion();
    // Main thread: replaces the download queue and starts its first download.
    void startNetEmotionDownLoad(std::vector<KNEmotion> records);
    bool checkDownEmotion(std::string_view code) const;

    // KNEmotionDownloadDelegate
    void downloadFinished(KNEmojeDownLoad& download) override;
    void downloadFaild(KNEmojeDownLoad& download, const net::Error& error) override;

    // --- Codes outside the tables (main thread)
    // The picture of the code: from the big-emoticon folder at once when it is there, else from the service.
    void getExtraEmotionWithEscapeCode(std::string_view code, ExtraCompletion completion, ExtraError error);
    void getImageFromUrl(std::string_view url, std::string_view code, ExtraCompletion completion, ExtraError error);
    // Writes "<bigEmotion>/<md5>" (replacing it); false when it could not.
    static bool saveExtraEmotion(std::string_view code, const base::Bytes& data);
    // The service's base URL ("http://host[:port]"); by default the configured host "emoticon".
    static std::string codeServiceURL();
    static void setCodeServiceURL(std::string url);

    std::weak_ptr<KCEmotionListManagerDelegate> delegate() const;
    void setDelegate(std::weak_ptr<KCEmotionListManagerDelegate> delegate);
    bool isComplete() const { return isComplete_; }
    bool isRequesting() const { return isRequesting_; }
    // The queue of downloads; its first record is the one being downloaded.
    std::vector<KNEmotion> downLoadList() const;

private:
    // Main thread.
    void prepareDownload(const KNEmotion& record);
    void tellSuccess();
    void tellError(const KCError& error);
    NetvaneEngine& networkEngine();

    KNEmotionDataProcessor emotionDataProcessor_;
    std::shared_ptr<KNEmojeDownLoad> emotionDownLoad_;
    // Re-entrant: a download whose file exists finishes inside start(), while the queue is held.
    mutable std::recursive_mutex queueMutex_;
    std::vector<KNEmotion> downLoadList_;
    std::shared_ptr<NetvaneEngine> networkEngine_;
    std::shared_ptr<KCBaseRequest> listRequest_;
    std::shared_ptr<KCEmotionListManagerDelegate> stepDelegate_;
    // A reply that asks for a new sign-in reaches no callback of the request: the notice ends the refresh.
    base::ObserverToken signInAgain_;
    mutable std::mutex delegateMutex_;
    std::weak_ptr<KCEmotionListManagerDelegate> delegate_;
    std::atomic<bool> isComplete_ = false;
    std::atomic<bool> isRequesting_ = false;
    base::SequenceChecker sequence_;
};
