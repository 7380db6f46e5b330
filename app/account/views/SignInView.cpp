/*
 * Builds two pages once, an idle one with the ways to sign in and a waiting one with a spinner,
 * and afterwards just switches between them. The callbacks in fields_ decide at construction which
 * optional controls exist; later calls change the notice, the page and the folder link's title,
 * but add no buttons. The setters write to fields_ and to the widgets together, so both must exist
 * before a setter runs. The legal sheet is separate: setLegal creates a dialog for each document
 * and keeps legal_ and sheet_ in step.
 */
#include "app/account/views/SignInView.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QStackedLayout>

#include "app/account/views/BusySpinner.h"
#include "app/account/views/CloudButton.h"
#include "app/account/views/CloudNotice.h"
#include "app/account/views/CloudScreenFrame.h"
#include "app/account/views/CloudText.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"

namespace cadrillo {

const QString SignInView::signingInText = QStringLiteral("Signing you in…");

QPushButton* textButton(const QString& title, double size, std::function<QColor()> color,
                        QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(systemFont(size));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The colour comes as a function so that it is asked for again each time this step runs; a
    // colour value taken here would stay as it was when the button was made.
    Color::followTone(button, [button, color = std::move(color)] {
        const QColor ink = color();
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; "
                                             "padding: 0; color: %1; }")
                                  .arg(ink.name()));
    });
    return button;
}

// The title sits above the page stack, so it stays in view while the pages change below it.
SignInView::SignInView(Fields fields, QWidget* parent)
    : QWidget(parent), fields_(std::move(fields)) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toneLabel(QStringLiteral("Cadrillo"), Font::title(Font::brand), &Color::ink,
                                Qt::AlignHCenter));
    layout->addSpacing(14);

    pages_ = new QStackedLayout;
    idle_ = new QWidget;
    waiting_ = new QWidget;
    auto* idleLayout = new QVBoxLayout(idle_);
    idleLayout->setContentsMargins(0, 0, 0, 0);
    idleLayout->setSpacing(0);
    buildIdle(idleLayout);
    auto* waitingLayout = new QVBoxLayout(waiting_);
    waitingLayout->setContentsMargins(0, 0, 0, 0);
    waitingLayout->setSpacing(0);
    buildWaiting(waitingLayout);
    pages_->addWidget(idle_);
    pages_->addWidget(waiting_);
    layout->addLayout(pages_);

    auto* frame = new CloudScreenFrame(true, content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    // Both setters use widgets that buildIdle and the page stack have created, so they come last.
    // They bring the new widgets in line with the values passed in.
    setNotice(fields_.notice);
    setSigningIn(fields_.signingIn);
}

void SignInView::buildIdle(QVBoxLayout* layout) {
    layout->addWidget(
        toneLabel(QStringLiteral("Write songs anywhere. Sign in to open your library."),
                  systemFont(14), &Color::mutedInk, Qt::AlignHCenter));
    layout->addSpacing(28);

    // The wrapper carries the 16 pixel gap below the notice, so hiding the wrapper removes the gap
    // along with the text.
    noticeSpace_ = new QWidget;
    auto* noticeLayout = new QVBoxLayout(noticeSpace_);
    noticeLayout->setContentsMargins(0, 0, 0, 16);
    notice_ = new CloudNotice(QString(), true);
    noticeLayout->addWidget(notice_);
    layout->addWidget(noticeSpace_);

    // Exactly one button gets true as its second argument: Apple's when onApple is set, otherwise
    // Google's, which is then also the first in the column.
    const bool apple = static_cast<bool>(fields_.onApple);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(12);
    if (apple)
        buttons->addWidget(
            new CloudButton(QStringLiteral("Continue with Apple"), true, fields_.onApple));
    buttons->addWidget(
        new CloudButton(QStringLiteral("Continue with Google"), !apple, fields_.onGoogle));
    buttons->addWidget(
        new CloudButton(QStringLiteral("Continue with email"), false, fields_.onEmail));
    layout->addLayout(buttons);

    // Without the callback folderLink_ stays null, which updateFolderTitle checks for. The link
    // starts with an empty title because updateFolderTitle picks the text from hasFolderLibrary.
    if (fields_.onUseFolder) {
        layout->addSpacing(20);
        folderLink_ = textButton(QString(), 14, &Color::mutedInk);
        connect(folderLink_, &QPushButton::clicked, this, [this] { fields_.onUseFolder(); });
        layout->addWidget(folderLink_, 0, Qt::AlignHCenter);
        updateFolderTitle();
    }

    layout->addSpacing(24);
    layout->addWidget(toneLabel(QStringLiteral("By continuing you agree to the"), systemFont(12),
                                &Color::mutedInk, Qt::AlignHCenter));
    layout->addSpacing(4);
    auto* links = new QHBoxLayout;
    links->setSpacing(4);
    links->addStretch(1);
    terms_ = textButton(QStringLiteral("Terms of Use"), 12, &Color::defaultAccent);
    privacy_ = textButton(QStringLiteral("Privacy Policy"), 12, &Color::defaultAccent);
    auto* conjunction = toneLabel(QStringLiteral("and"), systemFont(12), &Color::mutedInk);
    // Keeps the word on one line between the two links, while the stretches at both ends centre
    // the three as a group.
    conjunction->setWordWrap(false);
    links->addWidget(terms_);
    links->addWidget(conjunction);
    links->addWidget(privacy_);
    links->addStretch(1);
    layout->addLayout(links);
    connect(terms_, &QPushButton::clicked, this, [this] { setLegal(LegalDocument::terms); });
    connect(privacy_, &QPushButton::clicked, this, [this] { setLegal(LegalDocument::privacy); });
}

void SignInView::buildWaiting(QVBoxLayout* layout) {
    layout->addSpacing(12);
    layout->addWidget(new BusySpinner, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(toneLabel(signingInText, systemFont(14), &Color::mutedInk, Qt::AlignHCenter));
    // The choice is made once, here: a view built without onCancel has no Cancel for its whole
    // life.
    if (fields_.onCancel) {
        // The browser may never come back; the wait can be given up.
        layout->addSpacing(20);
        auto* cancel = textButton(QStringLiteral("Cancel"), 14, &Color::mutedInk);
        connect(cancel, &QPushButton::clicked, this, [this] { fields_.onCancel(); });
        layout->addWidget(cancel, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
}

// Visibility follows whether a notice is present, not its text: no value hides the space, while a
// present but empty string still shows it.
void SignInView::setNotice(std::optional<QString> notice) {
    fields_.notice = std::move(notice);
    notice_->setText(fields_.notice.value_or(QString()));
    noticeSpace_->setVisible(fields_.notice.has_value());
}

void SignInView::setSigningIn(bool signingIn) {
    fields_.signingIn = signingIn;
    pages_->setCurrentWidget(signingIn ? waiting_ : idle_);
}

// May be called on a view without a folder link; the value is stored and the title update returns
// early.
void SignInView::setHasFolderLibrary(bool has) {
    fields_.hasFolderLibrary = has;
    updateFolderTitle();
}

void SignInView::updateFolderTitle() {
    if (!folderLink_) return;
    folderLink_->setText(fields_.hasFolderLibrary
                             ? QStringLiteral("Use the folder library")
                             : QStringLiteral("Use Cadrillo without an account"));
}

// Searches all descendants by exact title, on the hidden page too. Cancel and the text links are
// plain QPushButtons and are not found; "Continue with Apple" gives null when onApple was not set.
CloudButton* SignInView::button(const QString& title) const {
    for (auto* button : findChildren<CloudButton*>())
        if (button->title() == title) return button;
    return nullptr;
}

// Replaces whatever sheet is open: with the terms showing, a call for the privacy policy first
// takes down the old dialog and then opens a new one. No value just closes.
void SignInView::setLegal(std::optional<LegalDocument> document) {
    if (sheet_) {
        // Closing a visible dialog emits finished, whose handler below sets sheet_ to null.
        // Disconnecting first keeps sheet_ valid for the deleteLater call two lines on.
        sheet_->disconnect(this);
        sheet_->close();
        sheet_->deleteLater();
        // deleteLater leaves the dialog alive until the event loop runs, so the QPointer would not
        // turn null by itself yet.
        sheet_ = nullptr;
    }
    legal_ = document;
    if (!legal_) return;
    sheet_ = new QDialog(this);
    sheet_->setWindowModality(Qt::WindowModal);
    sheet_->setMinimumSize(520, 560);
    auto* layout = new QVBoxLayout(sheet_);
    layout->addWidget(makeLegalDocumentView(*legal_, sheet_), 1);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, sheet_);
    // Changes the label alone; the button keeps its Ok role and still emits accepted.
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Done"));
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, sheet_, &QDialog::accept);
    // Closing the sheet in any way leaves no document open.
    connect(sheet_, &QDialog::finished, this, [this] {
        legal_.reset();
        // Deferred because this runs inside a signal of the dialog itself, which must not be
        // deleted before the emission is over.
        if (sheet_) sheet_->deleteLater();
        sheet_ = nullptr;
    });
    // open() returns at once, so the caller goes on while the sheet is up and the finished handler
    // does the tidying.
    sheet_->open();
}

}  // namespace cadrillo
