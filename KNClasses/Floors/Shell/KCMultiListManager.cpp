/*
 * Carries the app list from the server to a property list on disk and back. update hangs both
 * callbacks on a request before loading it; a reply goes through saveToDisk first and only then to
 * the delegate, while an error goes straight to the delegate. The disk functions are static and
 * find the file through persistPath, so they need no manager.
 */
#include "KNClasses/Floors/Shell/KCMultiListManager.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/KLPropertyList.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileManager.h"
#include "platform/base/Log.h"
#include "platform/base/WeakCallback.h"

void KCMultiListManager::update(std::shared_ptr<KCMultiListRequest> request) {
    sequence_.check();
    if (!request) {
        request = KCMultiListRequest::create();
    }
    std::weak_ptr<KCMultiListManager> weak = weak_from_this();
    // Holds the manager weakly and calls only the static saveToDisk before locking it, so storing
    // doesn't depend on the manager's life. The success call follows the reply, whatever
    // saveToDisk returned.
    request->setOnCompletion([weak](const base::Value& reply) {
        saveToDisk(reply);
        if (auto self = weak.lock()) {
            if (auto target = self->delegate()) {
                target->multiListManagerDidUpdateSuccess(*self);
            }
        }
    });
    request->setOnError(base::bindWeak(weak, [](KCMultiListManager& self, const KCError& error) {
        if (auto target = self.delegate()) {
            target->multiListManager(self, error);
        }
    }));
    request->load();
}

std::filesystem::path KCMultiListManager::persistPath() {
    const auto folder = KCMainUser::sharedInstance()->userDocumentPath();
    return folder.empty() ? std::filesystem::path() : folder / kFileName;
}

bool KCMultiListManager::saveToDisk(const base::Value& reply) {
    if (!reply.isDictionary()) {
        return false;
    }
    // The text is complete before the path is touched, so a reply that can't be converted never
    // reaches the old file.
    const auto text = KLPropertyList::write(reply);
    if (!text) {
        base::log(base::LogLevel::Warning, "the app list cannot be written as a property list");
        return false;
    }
    const auto path = persistPath();
    if (path.empty()) {
        return false; // nobody is signed in
    }
    (void)base::FileManager::createDirectories(path.parent_path());
    return static_cast<bool>(base::AtomicFile::write(path, *text));
}

base::Result<base::Value> KCMultiListManager::readFromDisk() {
    const auto path = persistPath();
    if (path.empty()) {
        return base::fail(base::kFileDomain, ENOENT, "menu list: no member folder");
    }
    // A failed read is returned with its own error; only a readable file of another shape gets the
    // format error.
    auto read = KLPropertyList::readFile(path);
    if (read && !read->isDictionary()) {
        return base::fail(base::kFormatDomain, 0, "menu list: not a dictionary");
    }
    return read;
}
