// A client process with only the send queue and the photo upload manager, which the restart test starts and
// kills.
//
//   knphotoqueue_child <mode> <data folder> <resources> <api host> <uid> <session key> <secret> [queue id]
//
// Every mode first signs the member in and makes the send queue and the photo manager, which read back what the
// member left.
//   send   writes three photos into the member's picker cache, queues them with a tag each, prints
//          "queued <id>" once the queue is on disk and runs until it is killed
//   list   waits until the network is quiet and prints each queue as "<id> <state> <failed> <photos>", then "end"
//   retry  retries the queue, runs until it is gone (published) and prints "done"

#include "KNClasses/ImageEditing/KNImagePickerCachManager.h"
#include "KNClasses/Photos/Shared/KNPhotosUploadManager.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/KVKeyChain.h"
#include "core/KCConfig.h"

#include "platform/base/FileLocations.h"
#include "platform/base/Keychain.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageEncoder.h"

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

int64_t queueThreePhotos() {
    std::vector<std::string> names;
    std::vector<base::Array> tags;
    for (int i = 0; i < 3; ++i) {
        auto context = gfx::Context::createBitmap(80, 60, true, gfx::Context::Origin::TopLeft);
        context->setFillColor(gfx::Color(0.2 * i, 0.5, 0.7, 1));
        context->fillRect({0, 0, 80, 60});
        const auto name = KNImagePickerCachManager::writeData(KNImagePickerCachManager::cacheFolder(),
                                                              *gfx::ImageEncoder::jpeg(*context->image(), 0.9),
                                                              "photo" + std::to_string(i) + ".jpg");
        if (!name) {
            return 0;
        }
        names.push_back(*name);
        tags.push_back(base::Array{base::Value("t" + std::to_string(i))});
    }
    return KNPhotosUploadManager::getInstance()->addPhotosToUpload(names, "三张", std::nullopt, {}, {}, {}, tags);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 8) {
        std::cerr << "usage: knphotoqueue_child <mode> <data> <resources> <api host> <uid> <session> <secret> [id]\n";
        return 2;
    }
    const std::string mode = argv[1];
    const std::filesystem::path data = argv[2];
    base::FileLocations::setShared(base::FileLocations(data));
    KLBundle::setResourcePath(argv[3]);
    KVKeyChain::setKeychain(std::make_shared<base::Keychain>(data / "Keychain"));
    setenv("KELVOR_API_HOST", argv[4], 1);
    KCConfig::setGlobalConfig(std::make_shared<KCConfig>());

    auto user = KCMainUser::getInstance();
    user->setUserId(std::strtoll(argv[5], nullptr, 10));
    user->setSessionKey(std::string(argv[6]));
    user->setUserSecretKey(std::string(argv[7]));
    auto queue = KCMainSendQueue::sharedMainQueue();
    auto photos = KNPhotosUploadManager::getInstance();

    int status = 0;
    if (mode == "send") {
        const int64_t id = queueThreePhotos();
        KNPhotosUploadManager::waitForSaves();
        say("queued " + std::to_string(id));
        base::RunLoop::main().run(); // until the test kills the process
    } else if (mode == "list") {
        status = settle() ? 0 : 1;
        for (const auto& item : photos->uploadPhotosQueues()) {
            say(std::to_string(item->queueId) + " " + std::to_string(item->queueSendState()) + " " +
                std::to_string(item->sendFailedCount()) + " " + std::to_string(item->allPhotosCount()));
        }
        say("end");
    } else if (mode == "retry" && argc > 8) {
        const int64_t id = std::strtoll(argv[8], nullptr, 10);
        photos->retrySendQueue(id);
        const bool gone = base::RunLoop::main().runUntil([&] { return !photos->getQueueWithQueueId(id); }, 60.0);
        status = gone && settle() ? 0 : 1;
        say("done");
    } else {
        status = 2;
    }
    KNPhotosUploadManager::waitForSaves();
    KCMainSendQueue::resetForTesting();
    if (!NetvaneEngine::waitUntilWorkersIdleForTesting()) {
        status = 1;
    }
    return status;
}
