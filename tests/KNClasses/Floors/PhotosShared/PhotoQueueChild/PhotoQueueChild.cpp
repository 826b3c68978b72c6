// A client process with only the send queue and the photo upload manager, which the restart and kill tests
// start and kill.
//
//   knphotoqueue_child <mode> <data folder> <resources> <api host> <uid> <session key> <secret> [option...]
//
// Options: a bare number is the queue id; photos=<n> the number of photos "send" queues (3); kill=<when>:<n>
// ends the process with SIGKILL at the n-th report the manager gets from the send queue and the posts (an
// upload starting or answered, the closing call answered), counted from 1:
//   before  before the manager hears of it
//   after   right after the manager handled it (what it noted may still be on its way to disk)
//   saved   after that, once every save asked so far is on disk
//
// Every mode first signs the member in and makes the send queue and the photo manager, which read back what the
// member left.
//   send   writes the photos into the member's picker cache, queues them with a tag each, prints "queued <id>"
//          once the queue is on disk, then runs until the queue is gone (prints "done") or it is killed
//   list   waits until the network is quiet and prints each queue as "<id> <state> <failed> <photos>", then "end",
//          then "cache <n>" with the number of files in the member's picker cache
//   retry  retries the queue and runs until it is gone (published): prints "done"; "gone" when it was not listed

#include "KNClasses/Floors/ImageEditing/KNImagePickerCachManager.h"
#include "KNClasses/Floors/PhotosShared/KNPhotosUploadManager.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/KVKeyChain.h"
#include "core/KCConfig.h"

#include "platform/base/Clock.h"
#include "platform/base/FileLocations.h"
#include "platform/base/Keychain.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageEncoder.h"
#include "tests/support/ClientReset.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

void say(const std::string& line) {
    std::cout << line << std::endl;
}

// Until the manager and the network have nothing more to do on their own: what the main loop starts goes to
// the network's workers, whose answers come back to the main loop.
bool settle() {
    for (int round = 0; round < 10; ++round) {
        base::RunLoop::main().runUntilIdle();
        if (!NetvaneEngine::waitUntilWorkersIdleForTesting()) {
            return false;
        }
    }
    return true;
}

int64_t queuePhotos(int count) {
    std::vector<std::string> names;
    std::vector<base::Array> tags;
    for (int i = 0; i < count; ++i) {
        auto context = gfx::Context::createBitmap(80, 60, true, gfx::Context::Origin::TopLeft);
        context->setFillColor(gfx::Color(0.2 * i, 0.5, 0.7, 1));
        context->fillRect({0, 0, 80, 60});
        // Named by the time too, as the publisher's files are: queues of several runs share the folder.
        const auto name = KNImagePickerCachManager::writeData(
            KNImagePickerCachManager::cacheFolder(), *gfx::ImageEncoder::jpeg(*context->image(), 0.9),
            "photo" + std::to_string(i) + ".jpg", base::Clock::currentNow());
        if (!name) {
            return 0;
        }
        names.push_back(*name);
        tags.push_back(base::Array{base::Value("t" + std::to_string(i))});
    }
    return KNPhotosUploadManager::sharedInstance()->addPhotosToUpload(names, "三张", std::nullopt, {}, {}, {}, tags);
}

// Stands in the manager's slot and passes every report on, killing the process at the chosen one.
class KillingReports final : public KCPhotosUploadManager {
public:
    enum class When { Never, Before, After, Saved };

    KillingReports(std::shared_ptr<KNPhotosUploadManager> manager, When when, int at)
        : manager_(std::move(manager)), when_(when), at_(at) {}

    void excutingSendOnePhotoInQueue(int64_t queueId, int32_t photoId) override {
        pass([&] { manager_->excutingSendOnePhotoInQueue(queueId, photoId); });
    }
    void notReachableTheNetworkInQueue(int64_t queueId, int32_t photoId) override {
        pass([&] { manager_->notReachableTheNetworkInQueue(queueId, photoId); });
    }
    void logoutWhenSendingQueue(int64_t queueId, int32_t afterPhotoId) override {
        manager_->logoutWhenSendingQueue(queueId, afterPhotoId);
    }
    void successSendOnePhotoInQueue(int64_t queueId, int32_t photoId) override {
        pass([&] { manager_->successSendOnePhotoInQueue(queueId, photoId); });
    }
    void failedSendPhotoBecauseServerErrorInQueue(int64_t queueId, const std::string& message) override {
        pass([&] { manager_->failedSendPhotoBecauseServerErrorInQueue(queueId, message); });
    }
    void failedSendOnePhotoInQueue(int64_t queueId, int32_t photoId, const net::Error& error) override {
        pass([&] { manager_->failedSendOnePhotoInQueue(queueId, photoId, error); });
    }
    void sendFeedSuccess(int64_t queueId) override {
        pass([&] { manager_->sendFeedSuccess(queueId); });
    }
    void sendFeedFailed(int64_t queueId) override {
        pass([&] { manager_->sendFeedFailed(queueId); });
    }

private:
    template <class F> void pass(F report) {
        const bool chosen = ++count_ == at_;
        if (chosen && when_ == When::Before) {
            std::raise(SIGKILL);
        }
        report();
        if (chosen && when_ == When::Saved) {
            KNPhotosUploadManager::waitForSaves();
        }
        if (chosen && when_ != When::Never) {
            std::raise(SIGKILL);
        }
    }

    std::shared_ptr<KNPhotosUploadManager> manager_;
    When when_;
    int at_;
    int count_ = 0;
};

struct Options {
    int64_t queueId = 0;
    int photos = 3;
    KillingReports::When when = KillingReports::When::Never;
    int at = 0;
};

Options readOptions(int argc, char** argv) {
    Options options;
    for (int i = 8; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("photos=")) {
            options.photos = std::atoi(arg.c_str() + 7);
        } else if (arg.starts_with("kill=")) {
            const std::string when = arg.substr(5, arg.find(':') - 5);
            options.at = std::atoi(arg.c_str() + arg.find(':') + 1);
            options.when = when == "before"  ? KillingReports::When::Before
                           : when == "after" ? KillingReports::When::After
                                             : KillingReports::When::Saved;
        } else {
            options.queueId = std::strtoll(arg.c_str(), nullptr, 10);
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 8) {
        std::cerr << "usage: knphotoqueue_child <mode> <data> <resources> <api host> <uid> <session> <secret> "
                     "[option...]\n";
        return 2;
    }
    const std::string mode = argv[1];
    const std::filesystem::path data = argv[2];
    const Options options = readOptions(argc, argv);
    base::FileLocations::setShared(base::FileLocations(data));
    KLBundle::setResourcePath(argv[3]);
    KVKeyChain::setKeychain(std::make_shared<base::Keychain>(data / "Keychain"));
    setenv("KELVOR_API_HOST", argv[4], 1);
    KCConfig::setGlobalConfig(std::make_shared<KCConfig>());

    auto user = KCMainUser::sharedInstance();
    user->setUserId(std::strtoll(argv[5], nullptr, 10));
    user->setSessionKey(std::string(argv[6]));
    user->setUserSecretKey(std::string(argv[7]));
    auto queue = KCMainSendQueue::sharedMainQueue();
    auto photos = KNPhotosUploadManager::sharedInstance();
    if (options.when != KillingReports::When::Never) {
        KCPhotosUploadManager::install(std::make_shared<KillingReports>(photos, options.when, options.at));
    }
    const auto untilGone = [&](int64_t id) {
        const bool gone = base::RunLoop::main().runUntil([&] { return !photos->getQueueWithQueueId(id); }, 60.0);
        return gone && settle();
    };

    int status = 0;
    if (mode == "send") {
        const int64_t id = queuePhotos(options.photos);
        KNPhotosUploadManager::waitForSaves();
        say("queued " + std::to_string(id));
        status = untilGone(id) ? 0 : 1;
        say("done");
    } else if (mode == "list") {
        status = settle() ? 0 : 1;
        for (const auto& item : photos->uploadPhotosQueues()) {
            say(std::to_string(item->queueId) + " " + std::to_string(item->queueSendState()) + " " +
                std::to_string(item->sendFailedCount()) + " " + std::to_string(item->allPhotosCount()));
        }
        say("end");
        size_t files = 0;
        std::error_code error;
        for (std::filesystem::directory_iterator it(KNImagePickerCachManager::cacheFolder(), error), end;
             !error && it != end; it.increment(error)) {
            ++files;
        }
        say("cache " + std::to_string(files));
    } else if (mode == "retry" && options.queueId != 0) {
        if (!photos->getQueueWithQueueId(options.queueId)) {
            say("gone");
        } else {
            photos->retrySendQueue(options.queueId);
            status = untilGone(options.queueId) ? 0 : 1;
            say("done");
        }
    } else {
        status = 2;
    }
    KNPhotosUploadManager::waitForSaves();
    testsupport::restart<KCMainSendQueue>();
    if (!NetvaneEngine::waitUntilWorkersIdleForTesting()) {
        status = 1;
    }
    return status;
}
