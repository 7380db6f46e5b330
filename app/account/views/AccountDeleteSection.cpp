/*
 * Lets the user ask for the account's deletion and take the request back. Three holders are built
 * once and one is shown at a time: the start button, the confirmation, or the pending date with
 * its way back. The pending date, the confirming flag, the busy flag and the last error are the
 * whole state; handlers change them and then call update(), which alone turns them into what is
 * visible and enabled. Both requests go through run(), while the date itself changes only through
 * setDeletingOn().
 */
#include "app/account/views/AccountDeleteSection.h"

#include <QBoxLayout>
#include <QDate>
#include <QLocale>

#include "app/account/views/CloudNotice.h"
#include "app/account/views/CloudText.h"
#include "app/base/WhenFinished.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageButton.h"

namespace cadrillo {

QString AccountDeleteSection::deletionMessage(const QString& deletingOn) {
    // The service names a day; read and written as a date, it stays that day wherever
    // the computer is.
    const QDate day = QDate::fromString(deletingOn, QStringLiteral("yyyy-MM-dd"));
    // "2027-03-05" becomes "March 5, 2027". The length check also keeps out anything that parses
    // but isn't written with exactly ten characters; such text is put into the sentence unchanged.
    const QString shown = day.isValid() && deletingOn.size() == 10
                              ? QLocale(QLocale::English, QLocale::UnitedStates)
                                    .toString(day, QStringLiteral("MMMM d, yyyy"))
                              : deletingOn;
    return QStringLiteral(
               "Your account will be deleted on %1. You can change your mind until then.")
        .arg(shown);
}

AccountDeleteSection::AccountDeleteSection(std::optional<QString> deletingOn,
                                           AccountActions actions, QWidget* parent)
    : AccountSection(QStringLiteral("Delete account"), parent),
      deletingOn_(std::move(deletingOn)),
      actions_(std::move(actions)) {
    auto column = [](QWidget* holder) {
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(spacing);
        return layout;
    };

    pending_ = new QWidget;
    auto* pendingLayout = column(pending_);
    // Without a date the sentence is built around an empty one, which stays unseen because
    // update() hides the pending holder.
    message_ = toneLabel(deletionMessage(deletingOn_.value_or(QString())), systemFont(14),
                         &Color::mutedInk);
    pendingLayout->addWidget(message_);
    keep_ = new PageButton(QStringLiteral("Keep my account"), true);
    auto* keep = keep_;
    connect(keep, &QAbstractButton::clicked, this, [this] { run(actions_.cancelDelete); });
    pendingLayout->addWidget(keep, 0, Qt::AlignLeft);

    confirm_ = new QWidget;
    auto* confirmLayout = column(confirm_);
    confirmLayout->addWidget(toneLabel(QStringLiteral("Delete my account?"),
                                       systemFont(13, QFont::DemiBold), &Color::ink));
    confirmLayout->addWidget(toneLabel(QStringLiteral("Your account and everything in it will be "
                                                      "deleted in 30 days. You can change your "
                                                      "mind until then."),
                                       systemFont(14), &Color::mutedInk));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    remove_ = new PageButton(QStringLiteral("Delete my account"), true);
    auto* remove = remove_;
    connect(remove, &QAbstractButton::clicked, this, [this] { run(actions_.requestDelete); });
    auto* cancel = new PageButton(QStringLiteral("Cancel"), false);
    // Backing out also drops the last error, so a failed request's message doesn't stay beside the
    // start button.
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        confirming_ = false;
        error_.reset();
        update();
    });
    row->addWidget(remove);
    row->addWidget(cancel);
    row->addStretch(1);
    confirmLayout->addLayout(row);

    start_ = new QWidget;
    auto* startLayout = column(start_);
    auto* ask = new PageButton(QStringLiteral("Delete account"), false);
    connect(ask, &QAbstractButton::clicked, this, [this] {
        confirming_ = true;
        update();
    });
    startLayout->addWidget(ask, 0, Qt::AlignLeft);

    addRow(pending_);
    addRow(confirm_);
    addRow(start_);
    // The notice is a row of its own outside the three holders, so an error can show in whichever
    // state is current.
    notice_ = new CloudNotice(QString(), true);
    notice_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    addRow(notice_);
    update();
}

// The confirming flag and the error are left as they are. If a date arrives while the confirmation
// is open, the pending holder still wins, since update() looks at the date first.
void AccountDeleteSection::setDeletingOn(std::optional<QString> deletingOn) {
    deletingOn_ = std::move(deletingOn);
    message_->setText(deletionMessage(deletingOn_.value_or(QString())));
    update();
}

// Titles are matched only among buttons whose holder counts as shown. isVisibleTo(this) judges
// that relative to the section, so it also works before the section itself is on screen.
PageButton* AccountDeleteSection::button(const QString& title) const {
    for (auto* button : findChildren<PageButton*>())
        if (button->text() == title && button->parentWidget()->isVisibleTo(this)) return button;
    return nullptr;
}

void AccountDeleteSection::run(const Action& action) {
    // One request runs at a time, for keeping and deleting alike; an empty action leaves the state
    // untouched.
    if (busy_ || !action) return;
    busy_ = true;
    update();
    whenFinished(action(), this, [this](std::optional<QString> message) {
        // No message means success: it clears an earlier error and closes the confirmation. With a
        // message the confirmation stays open, so the user can try again.
        error_ = std::move(message);
        busy_ = false;
        if (!error_) confirming_ = false;
        update();
    });
}

// Hides QWidget::update(), so a plain update() in this class sets the visible state and doesn't
// ask for a repaint. The three conditions exclude each other, so exactly one holder is shown.
void AccountDeleteSection::update() {
    const bool pending = deletingOn_.has_value();
    pending_->setVisible(pending);
    confirm_->setVisible(!pending && confirming_);
    start_->setVisible(!pending && !confirming_);
    keep_->setEnabled(!busy_);
    remove_->setEnabled(!busy_);
    notice_->setText(error_.value_or(QString()));
    notice_->setVisible(error_.has_value());
}

}  // namespace cadrillo
