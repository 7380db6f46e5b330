#pragma once

// The account sheet's section "Sign-in emails": the main address and the backup ones
// the service lists, with the way to the web page where they are managed.

#include <QFuture>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

#include "app/account/views/AccountSection.h"

class QLabel;
class QVBoxLayout;

namespace cadrillo {

class PageButton;

class AccountEmailsSection : public AccountSection {
    Q_OBJECT

  public:
    using Load = std::function<QFuture<std::optional<QStringList>>()>;
    using OpenURL = std::function<void(const QUrl&)>;

    static constexpr std::string_view settingsPagePath = "app/#account=settings";

    // Starts loading the backup addresses at once. Without a page the button is left out;
    // without an opener the desktop's browser opens it.
    AccountEmailsSection(const QString& main, Load load, std::optional<QUrl> settingsPage,
                         OpenURL openURL = {}, QWidget* parent = nullptr);

    // The account page resolved against the service's base URL; none when it can't be.
    static std::optional<QUrl> settingsPageURL(const std::string& baseURL);

    const std::optional<QStringList>& backups() const { return backups_; }
    bool failed() const { return failed_; }
    // The addresses shown, main first.
    QStringList shownAddresses() const;
    QLabel* failureLabel() const { return failure_; }
    PageButton* manageButton() const { return manage_; }

  private:
    void addRowFor(const QString& address, bool main);
    void update();

    QString main_;
    std::optional<QStringList> backups_;
    bool failed_ = false;
    QVBoxLayout* list_;
    QLabel* failure_;
    PageButton* manage_ = nullptr;
};

}  // namespace cadrillo
