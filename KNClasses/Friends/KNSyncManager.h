#pragma once
// The address-book sync: uploads the book as KNAddressBookManager does, takes the server's members among the
// contacts, downloads their head pictures, and writes pictures and home links ("凯沃主页") into the matching
// contacts; what it wrote is recorded per member ("adressbookUpdated") so that it can be undone. States:
//   1 idle, 2 reading, 3 uploading, 5 downloading heads, 6 ready to write, 7 done, 8 failed, 9 no network.
// The screen starts the write once the manager reached 6. Also inserts new contacts and undoes earlier syncs.
//
// Main thread; the write, the insert and the undo run on workers with address-book stores of their own.

#include "KNClasses/Floors/FriendsShared/KNAddressBookManager.h"

#include "core/Picwell/KVBatchImageManager.h"
#include "platform/base/SequenceChecker.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class KNSyncManager : public KNAddressBookManager, public KVBatchImageManagerDelegate {
public:
    static constexpr int kStateDownloading = 5;
    static constexpr int kStateWriting = 6;
    static constexpr std::string_view kHomePageLabel = "凯沃主页";
    static constexpr std::string_view kRecordFile = "adressbookUpdated";

    static std::shared_ptr<KNSyncManager> create() { return std::make_shared<KNSyncManager>(); }
    KNSyncManager();
    ~KNSyncManager() override;

    void requestDidFinished(const base::Value& reply) override;
    float progressForState(int state) const override;
    std::string descriptionForState(int state) const override;

    void getHeadImages();
    void loadAllImage() override;
    // Writes the cards into the book on a worker; ends in 7 with the count, or 8 when the book cannot be
    // opened or saved.
    void startUpdatePersonCards(std::vector<KNPersonCardObject> cards);
    void endUpdatePersonCard(int count);
    void resetPersonCardManager() override;

    const std::vector<KNPersonCardObject>& updatesPersonCards() const { return updatesPersonCards_; }
    int updatedTotalNumber() const { return updatedTotalNumber_; }
    void setNeedReplaceHeadImg(bool replace) { needReplaceHeadImg_ = replace; }
    bool needReplaceHeadImg() const { return needReplaceHeadImg_; }
    // The stored card of a finished download.
    void headImageLoaded(size_t index, base::Bytes png);

    // The write itself, on the calling thread: the number of contacts changed, -1 when the book cannot be
    // opened or saved. The record keeps earlier entries of other contacts.
    static int updatePersonCards(const std::vector<KNPersonCardObject>& cards, const std::filesystem::path& record,
                                 const std::atomic<bool>* cancelled = nullptr);
    static bool insertPersonCards(const std::vector<KNPersonCardObject>& cards);
    static bool deleteSyncData();
    static bool hasSyncDataToDelete();
    // The signed-in member's record file.
    static std::filesystem::path updatedPersonsFilePath();

private:
    std::vector<KNPersonCardObject> updatesPersonCards_;
    std::shared_ptr<KVBatchImageManager> imageDownloadMgr_;
    std::vector<std::shared_ptr<PicwellManagerDelegate>> downloads_;
    std::shared_ptr<std::atomic<bool>> writeCancelled_;
    int updatedTotalNumber_ = 0;
    bool needReplaceHeadImg_ = false;
    base::SequenceChecker sequence_;
};
