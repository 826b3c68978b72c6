#pragma once
// How the photo viewer gets its photos when it is opened at one photo of a member: "photos/get" for the photo,
// "photos/getAlbums" for its album and "photos/getAround" for the album page around it, then pages of the
// album in either direction as the member nears an end. Offline, the stored replies stand in. A password
// album asks for its password, which then goes with every request.
//
// Main thread only.

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Components/Alert/KVPromptView.h"
#include "KNClasses/Photos/KNPhotoListModel.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"

#include <memory>
#include <string_view>

class KNPhotoViewerHost;
class KCError;

class KNPhotoViewerLoader final : public KNPhotoListModelDelegate,
                                  public std::enable_shared_from_this<KNPhotoViewerLoader> {
public:
    static constexpr std::string_view kPhotoMethod = "photos/get";
    static constexpr std::string_view kAlbumMethod = "photos/getAlbums";
    static constexpr std::string_view kAroundMethod = "photos/getAround";
    static constexpr std::string_view kEmptyAlbumText = "该相册暂无照片。";

    explicit KNPhotoViewerLoader(KNPhotoViewerHost& host) : host_(host) {}
    ~KNPhotoViewerLoader() override;

    // Opening by id: the photo, its album, then the album page around it.
    void requestPhotoInfo();
    // The next or previous page of the album when the shown photo nears an end of the list.
    void juadgeToPreloadingModel();
    void showAlertForError(const KCError& error);
    void showPasswordPrompt(const KCError& error);

    const std::shared_ptr<KVPromptView>& passwordPrompt() const { return passwordPrompt_; }
    const std::shared_ptr<KVAlertView>& emptyAlert() const { return emptyAlert_; }

    void modelDidStartLoad(KNModel& model) override;
    void modelDidFinishLoad(KNModel& model) override;
    void modelDidHitCache(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;

private:
    void cancelRequest();
    void requestAlbumInfo();
    void handlePhotoReply(const base::Value& reply);
    void handleAlbumReply(const base::Value& reply);
    void mergeListReply(bool fromNetwork);

    KNPhotoViewerHost& host_;
    std::shared_ptr<KCBaseRequest> infoRequest_;
    std::shared_ptr<KVAlertView> emptyAlert_;
    std::shared_ptr<KVPromptView> passwordPrompt_;
    base::SequenceChecker sequence_;
};
