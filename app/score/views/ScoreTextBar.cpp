/*
 * Shows the bar for the score text being edited and passes typing, steps, verse changes and the
 * end of editing on to the parts model. The entry itself lives in the model; refresh reads it and
 * hides the bar when there is none or it belongs to another part. identity_ remembers which place
 * the field was made for: at a new place the field is replaced, at the same one only differing
 * text is copied in.
 */
#include "app/score/views/ScoreTextBar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/base/ThemeTone.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/SymbolIcons.h"
#include "app/parts/PartScoreTexts.h"
#include "app/parts/PartsModel.h"
#include "app/score/views/ScoreView.h"
#include "core/model/EnumCoding.h"
#include "core/score/ScoreMeter.h"
#include "core/theory/RGBColor.h"

namespace cadrillo {

namespace {

QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QColor muted(bool neutral) {
    return neutral ? QColor(142, 142, 147) : Color::fromRGB(RGBColor::themeMutedInk());
}

QColor hintInk(bool neutral) {
    return neutral ? QColor(99, 99, 102) : QColor(92, 113, 91);
}

}  // namespace

QString ScoreTextBar::position(const ScoreTextEntry& entry, const TimeSignature& meter) {
    // Held at 1 or more so that the divisions below cannot be by zero.
    const std::int64_t beats = std::max<std::int64_t>(meter.beats, 1);
    const std::int64_t unit = std::max<std::int64_t>(meter.unit, 1);
    // A whole note is 192 ticks, so 4/4 has 192 to the bar and 6/8 has 6 * 192 / 8 = 144. Tick 200
    // in 4/4 then falls in bar 200 / 192 + 1 = 2.
    const std::int64_t perBar = beats * 192 / unit;
    const std::int64_t perBeat = ticksPerBeat(beats, unit).value();
    const std::int64_t tick = entry.tick.value();
    const QString bar = QStringLiteral("Bar ") + QString::number(tick / perBar + 1);
    if (entry.kind == ScoreTextKind::rehearsal) return bar;
    // What is left within the bar, in beats counted from 1: 72 ticks into a bar with beats of 48
    // ticks is beat 2.5.
    const double beat = static_cast<double>(tick % perBar) / static_cast<double>(perBeat) + 1;
    if (beat == std::floor(beat))
        return bar + QStringLiteral(", beat ") + QString::number(static_cast<long long>(beat));
    // C's formatting: two significant digits, a half to even (10.5 reads 10).
    char beatText[32];
    std::snprintf(beatText, sizeof beatText, "%.2g", beat);
    return bar + QStringLiteral(", beat ") + QString::fromLatin1(beatText);
}

// Joins what tells one place from another, with spaces so that neighbouring numbers cannot run
// together. The text is left out, so typing does not change the identity; the part is too, since
// refresh has already turned other parts away.
QString ScoreTextBar::identity(const ScoreTextEntry& entry) {
    return qText(enumName(entry.kind)) + ' ' + QString::number(entry.staff) + ' ' +
           QString::number(entry.verse) + ' ' + QString::number(entry.tick.value());
}

QString ScoreTextBar::hint(ScoreTextKind kind) {
    // There is no default case, so a compiler that checks switches can point out a kind added
    // later.
    switch (kind) {
        case ScoreTextKind::chord:
            return QStringLiteral("Space: next beat \u00B7 Return: done");
        case ScoreTextKind::lyric:
            return QStringLiteral(
                "Space: next note \u00B7 - : next syllable \u00B7 _ : hold \u00B7 Return: done");
        case ScoreTextKind::tempo:
            return QStringLiteral("A word, a BPM or both, e.g. Allegro 120 \u00B7 Return: done");
        case ScoreTextKind::rehearsal:
        case ScoreTextKind::staffText:
            break;
    }
    return QStringLiteral("Return: done");
}

ScoreTextBar::ScoreTextBar(ScoreView& view) : QWidget(&view), view_(view) {
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    row_ = new QHBoxLayout;
    row_->setSpacing(8);
    rows->addLayout(row_);

    title_ = new QLabel(this);
    QFont titleFont = Font::text(Font::body);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    place_ = new QLabel(this);
    place_->setFont(Font::text(Font::label));
    verse_ = new QComboBox(this);
    verse_->setAccessibleName(QStringLiteral("Verse"));
    // Each item carries its verse number as data, and verse 1 sits at index 0; refresh relies on
    // that when it selects verse minus one.
    for (int verse = 1; verse <= 5; ++verse)
        verse_->addItem(QStringLiteral("Verse ") + QString::number(verse), verse);
    // activated comes only from the user's choice, so the setCurrentIndex in refresh does not
    // write a verse back to the model.
    connect(verse_, &QComboBox::activated, this, [this](int index) {
        view_.parts().scoreTextEditing().setScoreTextVerse(verse_->itemData(index).toInt(),
                                                           view_.part(), view_.song());
    });
    const QColor ink = palette().color(QPalette::ButtonText);
    previous_ = new QToolButton(this);
    previous_->setIcon(SymbolIcons::icon("chevron.left", 13, ink));
    next_ = new QToolButton(this);
    next_->setIcon(SymbolIcons::icon("chevron.right", 13, ink));
    connect(previous_, &QToolButton::clicked, this, [this] {
        view_.parts().scoreTextEditing().stepScoreText(false, view_.part(), view_.song());
    });
    connect(next_, &QToolButton::clicked, this, [this] {
        view_.parts().scoreTextEditing().stepScoreText(true, view_.part(), view_.song());
    });
    done_ = new QPushButton(QStringLiteral("Done"), this);
    done_->setDefault(true);
    connect(done_, &QPushButton::clicked, this, &ScoreTextBar::end);

    for (QWidget* control : {static_cast<QWidget*>(title_), static_cast<QWidget*>(place_),
                             static_cast<QWidget*>(verse_)})
        row_->addWidget(control);
    row_->addWidget(previous_);
    row_->addWidget(next_);
    row_->addWidget(done_);
    row_->addStretch(1);
    hints_ = new QLabel(this);
    hints_->setFont(Font::text(Font::caption));
    rows->addWidget(hints_);
    // The label inks depend on the neutral tone, so a change of tone runs refresh to colour them
    // again.
    connect(&ThemeTone::shared(), &ThemeTone::neutralChanged, this, &ScoreTextBar::refresh);
    // Hidden explicitly, so showing the score view does not bring the bar up with it; refresh
    // shows it once there is an entry.
    hide();
}

// Return, Escape and the Done button all end here. The bar stays up until refresh finds no entry
// for this part.
void ScoreTextBar::end() {
    view_.parts().scoreTextEditing().finishScoreText(view_.part(), view_.song());
}

void ScoreTextBar::makeField(const ScoreTextEntry& entry) {
    // Deleting the old field also takes it out of the layout and drops its connections. The new
    // one starts without the old cursor, selection or undo history.
    delete field_;
    field_ = new QLineEdit(this);
    field_->setMinimumWidth(120);
    field_->setMaximumWidth(260);
    field_->setPlaceholderText(qText(undoName(entry.kind)));
    field_->setText(QString::fromStdString(entry.text));
    field_->installEventFilter(this);
    // textEdited reports only the user's edits, so text set by code, here or in refresh, is not
    // sent back to the model as typing.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        view_.parts().scoreTextEditing().typeScoreText(text.toStdString(), view_.part(),
                                                       view_.song());
    });
    connect(field_, &QLineEdit::returnPressed, this, &ScoreTextBar::end);
    // After the verse picker, before the step buttons.
    row_->insertWidget(row_->indexOf(previous_), field_);
    // Takes the focus at once, so typing can go on after a step to the next place without a click.
    field_->setFocus(Qt::OtherFocusReason);
}

bool ScoreTextBar::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees Escape before the field does, and returning true keeps it from going
    // further. Other keys pass on unchanged.
    if (watched == field_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        end();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ScoreTextBar::refresh() {
    const auto& entry = view_.parts().scoreTextEditing().scoreTextEntry();
    if (!entry || entry->partID != view_.part().id) {
        hide();
        // Forgetting the place makes the next entry get a new field, even if it is the same place
        // again.
        identity_.clear();
        return;
    }
    const bool neutral = ThemeTone::shared().neutral();
    title_->setText(qText(undoName(entry->kind)));
    place_->setText(position(*entry, view_.song().meta.timeSignature));
    QPalette placeInk = place_->palette();
    placeInk.setColor(QPalette::WindowText, muted(neutral));
    place_->setPalette(placeInk);
    hints_->setText(hint(entry->kind));
    QPalette hintPalette = hints_->palette();
    hintPalette.setColor(QPalette::WindowText, hintInk(neutral));
    hints_->setPalette(hintPalette);
    verse_->setVisible(entry->kind == ScoreTextKind::lyric);
    verse_->setCurrentIndex(static_cast<int>(entry->verse) - 1);
    const bool steps = canStep(entry->kind);
    previous_->setVisible(steps);
    next_->setVisible(steps);
    const bool chord = entry->kind == ScoreTextKind::chord;
    previous_->setToolTip(chord ? QStringLiteral("Previous beat")
                                : QStringLiteral("Previous note"));
    next_->setToolTip(chord ? QStringLiteral("Next beat") : QStringLiteral("Next note"));
    // Has to be read before show(). Asked relative to the parent, it tells whether the bar itself
    // was hidden, and is not misled by a parent that is not on screen.
    const bool appearing = !isVisibleTo(parentWidget());
    show();
    const QString now = identity(*entry);
    // A bar that has just appeared gets a new field even at a known place, so that the field takes
    // the focus.
    if (now != identity_ || !field_ || appearing) {
        identity_ = now;
        makeField(*entry);
    } else if (field_->text().toStdString() != entry->text) {
        // Set only when the texts differ, because setText moves the cursor to the end and would
        // disturb someone typing in the middle.
        field_->setText(QString::fromStdString(entry->text));
    }
}

}  // namespace cadrillo
