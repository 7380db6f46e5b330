/*
 * Lists the addresses that sign in to the account: the main one at once, the backup ones when the
 * load answers. The constructor builds the fixed rows, draws the list with the main address alone
 * and then starts the load; its answer is stored and the list is drawn again from scratch. A
 * failed load shows the failure text under the main address. The button to the web page exists
 * only when a page was given.
 */
#include "app/account/views/AccountEmailsSection.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QLabel>

#include "app/account/views/CloudText.h"
#include "app/account/views/ElidedLabel.h"
#include "app/account/views/Tag.h"
#include "app/base/WhenFinished.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageButton.h"

namespace cadrillo {

std::optional<QUrl> AccountEmailsSection::settingsPageURL(const std::string& baseURL) {
    const QUrl base(QString::fromStdString(baseURL));
    // A relative base has no host to resolve the page against.
    if (!base.isValid() || base.isRelative()) return std::nullopt;
    // Standard URL resolution replaces whatever follows the last slash of the base path: a base
    // path of /v1/ leads to /v1/app/, while /v1 leads to /app/.
    const QUrl page =
        base.resolved(QUrl(QString::fromUtf8(settingsPagePath.data(), settingsPagePath.size())));
    if (!page.isValid() || page.host().isEmpty()) return std::nullopt;
    return page;
}

AccountEmailsSection::AccountEmailsSection(const QString& main, Load load,
                                           std::optional<QUrl> settingsPage, OpenURL openURL,
                                           QWidget* parent)
    : AccountSection(QStringLiteral("Sign-in emails"), parent), main_(main) {
    addRow(toneLabel(QStringLiteral("Any of these signs you in to this account. Account emails go "
                                    "to the main one."),
                     systemFont(12), &Color::mutedInk));
    auto* list = new QWidget;
    list_ = new QVBoxLayout(list);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(0);
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addRow(list);
    failure_ = toneLabel(QStringLiteral("Couldn't reach Cadrillo. Your songs are still here; try "
                                        "again in a moment."),
                         systemFont(14), &Color::warning);
    addRow(failure_);
    if (settingsPage) {
        manage_ = new PageButton(QStringLiteral("Manage on ") + settingsPage->host(), false);
        if (!openURL) openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
        // The page and the opener are captured by copy, because the constructor's parameters are
        // gone by the time of a click.
        connect(manage_, &QAbstractButton::clicked, this,
                [page = *settingsPage, openURL] { openURL(page); });
        addRow(manage_);
    }
    update();
    if (load)
        whenFinished(load(), this, [this](std::optional<QStringList> backups) {
            // No list means the load failed; an empty list is a success that leaves just the main
            // address.
            backups_ = std::move(backups);
            failed_ = !backups_;
            update();
        });
}

QStringList AccountEmailsSection::shownAddresses() const {
    QStringList shown;
    // The labels are found in the order their rows were added, which puts the main address first.
    // Their full text is taken, so eliding on screen doesn't matter here.
    for (auto* label : list_->parentWidget()->findChildren<ElidedLabel*>())
        shown << label->fullText();
    return shown;
}

void AccountEmailsSection::addRowFor(const QString& address, bool main) {
    // Each backup row brings the divider above it, so the list neither starts nor ends with a
    // line.
    if (!main) list_->addWidget(new Divider);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->setSpacing(10);
    auto* text = new ElidedLabel(address, systemFont(14), &Color::ink, 2);
    layout->addWidget(text, 1);
    if (main) layout->addWidget(new Tag(QStringLiteral("Main")));
    list_->addWidget(row);
}

void AccountEmailsSection::update() {
    // takeAt() hands over the layout item but not its widget, which is still a child of the list;
    // both have to be deleted or the old rows would stay.
    while (QLayoutItem* item = list_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    addRowFor(main_, true);
    for (const QString& address : backups_.value_or(QStringList()))
        addRowFor(address, false);
    failure_->setVisible(failed_);
}

}  // namespace cadrillo
