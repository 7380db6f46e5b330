/*
 * Turns a Wait into a headline and an explanation and shows them above Quit and, for another
 * user's library, Open Anyway. The two static text functions need no window; setWait() puts their
 * words in the labels and can be called again as the wait changes. Both buttons close the window,
 * and closeEvent() tells them apart by chosen_, so a start ends in either givenUp() or
 * openAnyway(), not in both.
 */
#include "app/shell/LibraryWaitWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kit/BundledFonts.h"

namespace cadrillo {

namespace {

// " (process 1234 on studio)", or what of it is known.
QString holderWords(const LibraryWaitWindow::Wait& wait) {
    // Pid 1234 on "studio" gives " (process 1234 on studio)", pid 0 leaves " (on studio)", and
    // with neither the result is empty. The leading space belongs to the result, so the sentences
    // put their placeholder straight after a word and no stray space is left when nothing is
    // known.
    QString words;
    if (wait.pid > 0) words = QStringLiteral("process %1").arg(wait.pid);
    if (!wait.host.isEmpty())
        words += (words.isEmpty() ? QStringLiteral("on ") : QStringLiteral(" on ")) + wait.host;
    return words.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(words);
}

QString quoted(const QString& library) {
    return QStringLiteral("\u201C%1\u201D").arg(library);
}

}  // namespace

QString LibraryWaitWindow::headline(const Wait& wait) {
    const bool named = !wait.library.isEmpty();
    switch (wait.reason) {
        case Reason::finishing:
            return QStringLiteral("Waiting for the last Cadrillo to finish\u2026");
        case Reason::starting:
            return QStringLiteral("Cadrillo is starting in another window\u2026");
        case Reason::openElsewhere:
            return named ? quoted(wait.library) + QStringLiteral(" is open in another Cadrillo")
                         : QStringLiteral("Cadrillo is open in another window");
        case Reason::notAnswering:
            return QStringLiteral("Another Cadrillo is not answering");
        case Reason::otherUser:
            return quoted(wait.library) + QStringLiteral(" is held by another user");
    }
    // Reached only by a value outside the enum, since each named reason returns above.
    return {};
}

QString LibraryWaitWindow::explanation(const Wait& wait) {
    const bool named = !wait.library.isEmpty();
    const QString who = holderWords(wait);
    // Capitalised because it begins a sentence. The openElsewhere text needs the same words in
    // mid-sentence and so has its own lower-case pair.
    const QString opensHere =
        named ? QStringLiteral("Your library opens here") : QStringLiteral("Cadrillo opens here");
    switch (wait.reason) {
        case Reason::finishing:
            return (named ? QStringLiteral("Another Cadrillo still has %1 open.")
                                .arg(quoted(wait.library))
                          : QStringLiteral("Another Cadrillo is still finishing its work.")) +
                   QStringLiteral(" ") + opensHere +
                   QStringLiteral(" as soon as that one has finished.");
        case Reason::starting:
            return QStringLiteral(
                       "Another Cadrillo%1 is starting. Its window comes forward as "
                       "soon as it is open.")
                .arg(who);
        case Reason::openElsewhere:
            return QStringLiteral(
                       "That Cadrillo%1 can't be brought forward from here. Use its "
                       "window; %2 as soon as it has closed.")
                .arg(who, named ? QStringLiteral("your library opens here")
                                : QStringLiteral("Cadrillo opens here"));
        case Reason::notAnswering:
            // Giving both values to one arg() call fills the placeholders in a single pass: a
            // library name that itself contains "%2" is shown as it is and does not swallow the
            // holder's words.
            return (named
                        ? QStringLiteral("The Cadrillo that has %1 open%2 does not answer.")
                              .arg(quoted(wait.library), who)
                        : QStringLiteral("A Cadrillo%1 is running but does not answer.").arg(who)) +
                   QStringLiteral(" ") + opensHere + QStringLiteral(" as soon as it has closed.");
        case Reason::otherUser:
            return QStringLiteral(
                       "%1 has it open in Cadrillo%2. When two people change one library at "
                       "once, one's changes can overwrite the other's. Your library opens here "
                       "as soon as their Cadrillo has closed, or you can open it anyway.")
                // A user's name is written as it is, so it never begins the sentence.
                .arg(wait.user.isEmpty() ? QStringLiteral("Another user")
                                         : QStringLiteral("Another user, %1,").arg(wait.user),
                     who);
    }
    return {};
}

// Pid 0 and the empty host and user make the explanation name no holder.
LibraryWaitWindow::LibraryWaitWindow(const QString& library, QWidget* parent)
    : LibraryWaitWindow(Wait{Reason::finishing, library, 0, {}, {}}, parent) {}

LibraryWaitWindow::LibraryWaitWindow(const Wait& wait, QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Cadrillo"));
    // Qt leaves this window out when it decides whether the last window has closed. Open Anyway
    // closes it before the signal goes out, and that close must not end the application before the
    // library's window exists.
    setAttribute(Qt::WA_QuitOnClose, false);
    headline_ = new QLabel(this);
    headline_->setFont(Font::text(Font::heading, Font::bold));
    headline_->setWordWrap(true);
    // Names come from a file anyone who can write the library may have written.
    headline_->setTextFormat(Qt::PlainText);
    explanation_ = new QLabel(this);
    explanation_->setFont(Font::text(Font::body));
    explanation_->setWordWrap(true);
    // The explanation carries host and user names as well as the library's, so markup in them must
    // stay text here too.
    explanation_->setTextFormat(Qt::PlainText);
    quit_ = new QPushButton(QStringLiteral("Quit"), this);
    // Going through close() makes Quit and the window's own close button take the same path to
    // givenUp().
    connect(quit_, &QPushButton::clicked, this, &QWidget::close);
    openAnyway_ = new QPushButton(QStringLiteral("Open Anyway"), this);
    connect(openAnyway_, &QPushButton::clicked, this, [this] {
        // Set before close(), which runs closeEvent() before it returns; set later, the choice
        // would be reported as giving up first.
        chosen_ = true;
        close();
        emit openAnyway();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(openAnyway_);
    buttons->addWidget(quit_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(headline_);
    layout->addWidget(explanation_);
    layout->addStretch();
    layout->addLayout(buttons);
    setFixedWidth(460);
    setMinimumHeight(170);
    // Comes last because it writes to both labels and the button, which must exist by then.
    setWait(wait);
}

void LibraryWaitWindow::setWait(const Wait& wait) {
    wait_ = wait;
    headline_->setText(headline(wait));
    explanation_->setText(explanation(wait));
    // Set on each call, so the button also goes away when another user's wait turns into one of
    // another reason.
    openAnyway_->setVisible(wait.reason == Reason::otherUser);
}

void LibraryWaitWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // chosen_ is not reset, so closing the window again after Open Anyway stays silent.
    if (!chosen_) emit givenUp();
}

}  // namespace cadrillo
