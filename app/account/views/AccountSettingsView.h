#pragma once

// The account settings: profile, sign-in e-mails, plan and space, devices, the move-in
// when one is offered, sign-out and deletion. Every request goes through the account
// actions; the view keeps only the name being edited, the last messages, the device list
// and the device being signed out.

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>
#include <vector>

#include "app/account/views/MoveInSettings.h"
#include "app/sync/AccountActions.h"
#include "core/cloud/CloudDevice.h"
#include "core/cloud/CloudMe.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace cadrillo {

class AccountDeleteSection;
class AccountEmailsSection;
class CloudNotice;
class PageButton;
class SpaceMeter;

class AccountSettingsView : public QWidget {
    Q_OBJECT

  public:
    static const QString fullNotice;
    static const QString comingSoon;

    // Loads the devices at once. `settingsPage`: the web page of the e-mail section.
    AccountSettingsView(CloudMe me, AccountActions actions, std::optional<MoveInSettings> moveIn,
                        std::optional<QUrl> settingsPage, QWidget* parent = nullptr);

    // The account record changed (after a rename, a deletion request …).
    void setMe(CloudMe me);
    const CloudMe& me() const { return me_; }

    static QString planName(const std::optional<CloudMe::Plan>& plan);
    // The avatar's letter: the first character of the name (else the e-mail address),
    // without spaces around it, upper-cased.
    static QString initial(const CloudMe& me);
    static bool spaceFull(const std::optional<CloudMe::Plan>& plan);

    void saveName();
    void signOutDevice(const QString& id);

    QLineEdit* nameField() const { return nameField_; }
    const std::optional<QString>& nameError() const { return nameError_; }
    const std::optional<std::vector<CloudDevice>>& devices() const { return devices_; }
    bool devicesFailed() const { return devicesFailed_; }
    const std::optional<QString>& deviceError() const { return deviceError_; }
    const std::optional<QString>& busyDevice() const { return busyDevice_; }
    // The "Sign out" button of a device's row; none for the current device.
    PageButton* signOutButton(const QString& deviceID) const;
    QWidget* deviceRow(const QString& deviceID) const;
    QLabel* avatar() const { return avatar_; }
    SpaceMeter* meter() const { return meter_; }
    QWidget* planSection() const { return plan_; }
    AccountDeleteSection* deleteSection() const { return delete_; }
    AccountEmailsSection* emailsSection() const { return emails_; }
    QLabel* devicesText() const { return devicesText_; }

  private:
    void loadDevices();
    void buildPlan();
    void updateProfile();
    // With `rebuild`, the rows are made anew from the list.
    void updateDevices(bool rebuild);

    CloudMe me_;
    AccountActions actions_;
    QString name_;
    std::optional<QString> nameError_;
    std::optional<std::vector<CloudDevice>> devices_;
    bool devicesFailed_ = false;
    std::optional<QString> deviceError_;
    std::optional<QString> busyDevice_;

    QLabel* avatar_;
    QLineEdit* nameField_;
    QLabel* email_;
    CloudNotice* nameNotice_;
    QWidget* plan_;
    QVBoxLayout* planRows_;
    SpaceMeter* meter_ = nullptr;
    CloudNotice* deviceNotice_;
    QLabel* devicesText_;
    QWidget* deviceList_;
    QVBoxLayout* deviceRows_;
    AccountEmailsSection* emails_;
    AccountDeleteSection* delete_;
};

}  // namespace cadrillo
