#pragma once

// The cloud account as the screens see it: the gate's phase, the account record and
// the last sign-in's notice, with the account operations. Lives on the main thread;
// network work runs on its own threads and its results are applied back here. There
// is no timer: the phase changes only when an operation runs.

#include <QFuture>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "app/sync/AccountActions.h"
#include "core/cloud/AuthClient.h"
#include "core/cloud/CloudAPI.h"
#include "core/cloud/CloudMe.h"
#include "core/cloud/CloudPhase.h"
#include "core/cloud/CloudSignInMethod.h"
#include "core/cloud/WebSignIn.h"
#include "core/model/JSONValue.h"

namespace cadrillo {

class UserDefaults;

class CloudModel : public QObject {
    Q_OBJECT

  public:
    // What the model talks through; the production ones come from make().
    struct Services {
        std::shared_ptr<AuthClient> auth;
        std::shared_ptr<CloudAPI> api;
        // A new web sign-in for each sign-in.
        std::function<std::unique_ptr<WebSignIn>()> makeWebSignIn;
        std::optional<std::string> deviceName;
    };

    static constexpr std::string_view lastMeKey = "cloud.lastMe";
    static constexpr std::string_view moveInDonePrefix = "cloud.moveInDone.";

    // The notices of a failed sign-in.
    static const QString notOpenNotice;
    static const QString didNotWorkNotice;
    static const QString cannotReachNotice;
    static const QString noKeyringNotice;

    // The model of the service the settings name; none without one.
    static std::unique_ptr<CloudModel> make(UserDefaults& defaults, QObject* parent = nullptr);

    CloudModel(Services services, UserDefaults& defaults, QObject* parent = nullptr);
    ~CloudModel() override;

    CloudPhase phase() const { return phase_; }
    const std::optional<CloudMe>& me() const { return me_; }
    const std::optional<QString>& notice() const { return notice_; }
    void setNotice(std::optional<QString> notice);

    // Fetches the account and sets the phase from it.
    QFuture<void> refresh();
    // Signs in through the web sign-in, then refreshes; a failure sets the notice.
    QFuture<void> signIn(CloudSignInMethod method);
    // Ends a sign-in that waits for the browser, as one the user gave up.
    void cancelSignIn();
    QFuture<void> signOut();

    bool moveInDone() const;
    void setMoveInDone(bool done);

    QFuture<std::optional<QString>> confirmAge(int month, int year, bool euUk);
    QFuture<std::optional<QString>> rename(const QString& name);
    QFuture<std::optional<QString>> signOutDevice(const QString& deviceID);
    QFuture<std::optional<QString>> requestDelete();
    QFuture<std::optional<QString>> cancelDelete();

    AccountActions accountActions();
    const std::shared_ptr<CloudAPI>& api() const { return services_.api; }

  signals:
    void phaseChanged();
    void meChanged();
    void noticeChanged();

  private:
    enum class Refresh { always, onSuccess, never };

    template <class Result, class Work, class Apply>
    QFuture<Result> background(Work work, Apply apply);
    QFuture<std::optional<QString>> action(std::string method, std::string path, JSONObject body,
                                           Refresh when);

    void setPhase(CloudPhase phase);
    void setMe(std::optional<CloudMe> me);
    void forgetAccount();
    void updatePhase();
    std::optional<CloudMe> cachedMe() const;

    Services services_;
    UserDefaults& defaults_;
    CloudPhase phase_ = CloudPhase::checking;
    std::optional<CloudMe> me_;
    std::optional<QString> notice_;

    std::stop_source stop_;
    std::mutex signInMutex_;
    std::shared_ptr<WebSignIn> signingIn_;
    QThreadPool pool_;
};

}  // namespace cadrillo
