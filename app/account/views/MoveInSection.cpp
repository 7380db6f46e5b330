/*
 * Turns the runner's state into one line of text and shows it either as a quiet line or as a
 * warning notice. The section keeps no state of its own: each stateChanged signal leads to update,
 * which reads the runner afresh and sets the button, the line and the notice together.
 */
#include "app/account/views/MoveInSection.h"

#include "app/account/views/CloudNotice.h"
#include "app/account/views/CloudText.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageButton.h"

namespace cadrillo {

namespace {

QString files(int count) {
    return count == 1 ? QStringLiteral("file") : QStringLiteral("files");
}

}  // namespace

std::optional<MoveInSection::Status> MoveInSection::status(const MoveInRunner::State& state) {
    using Kind = MoveInRunner::State::Kind;
    switch (state.kind) {
        case Kind::idle:
            return std::nullopt;
        case Kind::running:
            return Status{QStringLiteral("Bringing in your %1… %2 of %3")
                              .arg(state.progress.recordings ? QStringLiteral("recordings")
                                                             : QStringLiteral("songs"))
                              .arg(state.progress.done)
                              .arg(state.progress.total),
                          false};
        case Kind::finished:
            // One skipped file is enough to replace the success text, and the copied count then
            // goes unmentioned: 10 copied and 2 skipped reads "2 files couldn't be brought in
            // yet".
            if (state.outcome.skipped == 0)
                return Status{QStringLiteral("Done. %1 %2 brought in.")
                                  .arg(state.outcome.copied)
                                  .arg(files(state.outcome.copied)),
                              false};
            return Status{QStringLiteral("%1 %2 couldn't be brought in yet; try again from "
                                         "Settings.")
                              .arg(state.outcome.skipped)
                              .arg(files(state.outcome.skipped)),
                          true};
        case Kind::failed:
            return Status{QString::fromStdString(state.message), true};
    }
    // Reached only if the kind holds none of the four values above.
    return std::nullopt;
}

MoveInSection::MoveInSection(MoveInSettings moveIn, QWidget* parent)
    : AccountSection(QStringLiteral("Your songs"), parent), moveIn_(std::move(moveIn)) {
    addRow(toneLabel(QStringLiteral("Songs already in your account aren't copied twice. Your "
                                    "library folder is only read, never changed."),
                     systemFont(12), &Color::mutedInk));
    start_ = new PageButton(QStringLiteral("Bring in songs from this computer"), false);
    connect(start_, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so a section without a start action ignores
        // the click.
        if (moveIn_.start) moveIn_.start();
    });
    addRow(start_);
    line_ = toneLabel(QString(), systemFont(14), &Color::mutedInk);
    line_->setAccessibleDescription(QStringLiteral("updates frequently"));
    addRow(line_);
    notice_ = new CloudNotice(QString(), true);
    notice_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    addRow(notice_);
    if (moveIn_.runner)
        connect(moveIn_.runner, &MoveInRunner::stateChanged, this, &MoveInSection::update);
    // The runner may already be busy or done when the section is built, and no signal would report
    // that, so the present state is read once here. It has to come after the button, line and
    // notice exist.
    update();
}

void MoveInSection::update() {
    // The runner is held by a QPointer, which turns null when the runner is destroyed; that counts
    // as idle, with the button enabled and no status.
    const MoveInRunner::State state =
        moveIn_.runner ? moveIn_.runner->state() : MoveInRunner::State::idle();
    start_->setEnabled(state.kind != MoveInRunner::State::Kind::running);
    const auto shown = status(state);
    // At most one of the two labels is visible, and neither when there is no status.
    line_->setVisible(shown && !shown->warning);
    notice_->setVisible(shown && shown->warning);
    // The cast gives both branches of the choice the same pointer type. Only the visible label
    // gets the new text; the hidden one keeps its old words until it is needed again.
    if (shown) (shown->warning ? static_cast<QLabel*>(notice_) : line_)->setText(shown->text);
}

}  // namespace cadrillo
