#pragma once

// The account sheet's section "Delete account": the request with its confirmation and,
// while a deletion is pending, its date with the way back.

#include <QString>

#include <optional>

#include "app/account/views/AccountSection.h"
#include "app/sync/AccountActions.h"

class QLabel;

namespace cadrillo {

class CloudNotice;
class PageButton;

class AccountDeleteSection : public AccountSection {
    Q_OBJECT

  public:
    AccountDeleteSection(std::optional<QString> deletingOn, AccountActions actions,
                         QWidget* parent = nullptr);

    // "Your account will be deleted on March 5, 2027. …": the day as a calendar date in
    // US English, never shifted by a time zone; a text that is no "yyyy-MM-dd" day stands
    // as it comes.
    static QString deletionMessage(const QString& deletingOn);

    // The account record's day changed (a request went through and the record came back).
    void setDeletingOn(std::optional<QString> deletingOn);

    bool isConfirming() const { return confirming_; }
    bool isBusy() const { return busy_; }
    const std::optional<QString>& error() const { return error_; }

    // The buttons of the state shown (null when not shown).
    PageButton* button(const QString& title) const;
    QLabel* messageLabel() const { return message_; }
    CloudNotice* errorNotice() const { return notice_; }

  private:
    using Action = std::function<QFuture<std::optional<QString>>()>;
    void run(const Action& action);
    void update();

    std::optional<QString> deletingOn_;
    AccountActions actions_;
    bool confirming_ = false;
    bool busy_ = false;
    std::optional<QString> error_;

    QWidget* pending_;
    QWidget* confirm_;
    QWidget* start_;
    QLabel* message_;
    PageButton* keep_;
    PageButton* remove_;
    CloudNotice* notice_;
};

}  // namespace cadrillo
