/*
 * Builds each song row once, in the constructor, as child labels laid out from the song handed in;
 * nothing here refreshes those texts later, so a changed song needs a new row. After that only the
 * hover fill and the colours change, the colours through the followTone callbacks. The title row
 * and the detailed rows share the widths, spacing and side margins that keep their columns in
 * line. A click travels from the row to the selection object and has no other effect here.
 */
#include "app/window/SongLine.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/StatusDot.h"
#include "app/library/LibraryCloudFiles.h"
#include "app/library/LibrarySelection.h"
#include "app/window/LoadingCymbal.h"
#include "app/window/OfflineBadge.h"

namespace cadrillo {

namespace {

const QString dash = QStringLiteral("–");

// Plain text is forced because QLabel would otherwise guess the format, and a song title such as
// "<b>Hey</b>" would lose its tags and turn bold.
QLabel* label(const QString& text, const QFont& font, QWidget* parent) {
    auto* made = new QLabel(text, parent);
    made->setTextFormat(Qt::PlainText);
    made->setFont(font);
    return made;
}

// A fixed-width cell around one widget.
QWidget* cell(QWidget* content, int width, Qt::Alignment alignment, QWidget* parent,
              int leading = 0) {
    // The leading space is taken from inside the fixed width, so it never shifts the neighbouring
    // columns. Null content still gives an empty cell of that width.
    auto* box = new QWidget(parent);
    box->setFixedWidth(width);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(leading, 0, 0, 0);
    row->setSpacing(0);
    if (content) row->addWidget(content, 0, alignment | Qt::AlignVCenter);
    return box;
}

QFont courier(double size) {
    return Font::text(size);
}

}  // namespace

// badgeText is static, so it can run before progress_ is set. A checklist without items hides the
// badge, and a layout then gives it no room.
ProgressBadge::ProgressBadge(ChecklistProgress progress, QWidget* parent)
    : QLabel(badgeText(progress), parent), progress_(progress) {
    setTextFormat(Qt::PlainText);
    setFont(courier(13));
    setVisible(progress.total >= 1);
    // A finished checklist stands out: 5/5 is drawn in ink, 2/5 in the muted tone.
    Color::followTone(this, [this] {
        Color::setTextColor(this,
                            progress_.done == progress_.total ? Color::ink() : Color::mutedInk());
    });
}

// A total of 0 gives an empty string rather than "0/0"; one open item gives "0/1".
QString ProgressBadge::badgeText(ChecklistProgress progress) {
    if (progress.total < 1) return {};
    return QString::number(progress.done) + '/' + QString::number(progress.total);
}

// The switch has no default, so compilers can warn when a new stage is not handled. A value
// outside the list falls through to an empty name.
QString SongLine::stageName(SongStatus status) {
    switch (status) {
        case SongStatus::idea:
            return QStringLiteral("Idea");
        case SongStatus::writing:
            return QStringLiteral("Writing");
        case SongStatus::demo:
            return QStringLiteral("Demo");
        case SongStatus::recording:
            return QStringLiteral("Recording");
        case SongStatus::mixing:
            return QStringLiteral("Mixing");
        case SongStatus::done:
            return QStringLiteral("Done");
    }
    return {};
}

// Missing values are left out together with their separator: a demo in Em without a tempo reads
// "Demo · Em", and an idea with neither reads "Idea".
QString SongLine::stageLine(const SongMeta& meta) {
    QStringList parts{stageName(meta.status)};
    if (meta.bpm) parts << QString::number(meta.bpm->value()) + QStringLiteral(" BPM");
    if (meta.key) parts << QString::fromStdString(*meta.key);
    return parts.join(QStringLiteral(" · "));
}

// The row keeps references to cloudFiles and selection, so both must outlive it. The song is moved
// into song_, so the body may read only song_. The loop that makes children ignore the mouse has
// to stay behind all the code that creates them, since findChildren finds only those that exist by
// then; a child added later could take clicks away from the row.
SongLine::SongLine(LibraryCloudFiles& cloudFiles, LibrarySelection& selection, SongNode song,
                   std::optional<int> number, bool showsDetails, QWidget* parent)
    : QAbstractButton(parent),
      cloudFiles_(cloudFiles),
      selection_(selection),
      song_(std::move(song)),
      number_(number),
      showsDetails_(showsDetails) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QString::fromStdString(song_.title()));
    setMinimumHeight(minimumRowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(spacing);

    const SongMeta& meta = song_.meta;
    QList<QLabel*> muted;
    // Without a number there is no cell at all, so the title starts at the left margin. Such a row
    // would not line up under the title row, which always has its "#" column.
    if (number_) {
        auto* number = label(QString::number(*number_), courier(13), this);
        muted << number;
        row->addWidget(cell(number, numberWidth, Qt::AlignRight, this));
    }

    // The title, its offline badge and, while the song arrives, the cymbal.
    auto* titleCell = new QWidget(this);
    auto* titleRow = new QHBoxLayout(titleCell);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(6);
    auto* title =
        label(QString::fromStdString(meta.title), systemFont(14, QFont::Medium), titleCell);
    // Ignored keeps a long title from widening the row through its size hint: the label takes what
    // room is left, and the minimum below stops it from vanishing.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->setMinimumWidth(40);
    titleRow->addWidget(title, 1);
    titleRow->addWidget(new OfflineBadge(cloudFiles_, meta.id, titleCell));
    // Asked once, while the row is built; a song that starts arriving later gets no cymbal in this
    // row.
    if (cloudFiles_.isArriving(PackageRef::song(meta.id))) {
        auto* cymbal = new LoadingCymbal(14, Color::defaultAccent(), titleCell);
        cymbal->setToolTip(QStringLiteral("Still loading from Cadrillo Cloud"));
        titleRow->addWidget(cymbal);
    }

    // Both layouts place this badge, and it colours itself, so it is missing from the callbacks
    // below. When hidden, its detailed cell still holds the column's width, while the compact row
    // gives the room to the title.
    auto* badge = new ProgressBadge(song_.checklist, this);
    if (showsDetails_) {
        row->addWidget(titleCell, 1);
        auto* stage = new QWidget(this);
        auto* stageRow = new QHBoxLayout(stage);
        stageRow->setContentsMargins(0, 0, 0, 0);
        stageRow->setSpacing(8);
        stageRow->addWidget(new StatusDot(meta.status, stage));
        auto* stageText = label(stageName(meta.status), systemFont(13), stage);
        stageRow->addWidget(stageText);
        stageRow->addStretch(1);
        stage->setFixedWidth(stageWidth);
        row->addWidget(stage);
        auto* tempo =
            label(meta.bpm ? QString::number(meta.bpm->value()) : dash, courier(13), this);
        row->addWidget(cell(tempo, tempoWidth, Qt::AlignRight, this));
        auto* key = label(meta.key ? QString::fromStdString(*meta.key) : dash, courier(13), this);
        // The 16 pixels part the left-aligned key from the right-aligned tempo beside it. They
        // leave 104 of the 120 for the text, and the title row must use the same value.
        row->addWidget(cell(key, keyWidth, Qt::AlignLeft, this, 16));
        row->addWidget(cell(badge, checklistWidth, Qt::AlignRight, this));
        // The captured labels are children of this row, directly or through its cells, so the row
        // owns everything the callback touches.
        Color::followTone(this, [this, title, stageText, tempo, key, muted] {
            Color::setTextColor(title, Color::ink());
            Color::setTextColor(stageText, Color::inkTone(0.8));
            Color::setTextColor(tempo, Color::mutedInk());
            Color::setTextColor(key, Color::mutedInk());
            for (QLabel* each : muted)
                Color::setTextColor(each, Color::mutedInk());
        });
    } else {
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(titleCell);
        auto* stageRow = new QHBoxLayout;
        stageRow->setSpacing(6);
        auto* dot = new StatusDot(meta.status, this);
        stageRow->addWidget(dot);
        auto* stageText = label(stageLine(meta), systemFont(12), this);
        // As with the title, a long stage line must not set the row's width.
        stageText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        stageRow->addWidget(stageText, 1);
        column->addLayout(stageRow);
        row->addLayout(column, 1);
        row->addWidget(badge);
        Color::followTone(this, [this, title, stageText, muted] {
            Color::setTextColor(title, Color::ink());
            Color::setTextColor(stageText, Color::mutedInk());
            for (QLabel* each : muted)
                Color::setTextColor(each, Color::mutedInk());
        });
    }
    // The row takes every click, also on its cells.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QAbstractButton::clicked, this,
            [this] { selection_.setSelection(SidebarItem::song(song_.id())); });
}

// The vertical size policy is Fixed, so this hint becomes the row's height in a layout: a content
// height of 31 is raised to 38, one of 44 stays 44.
QSize SongLine::sizeHint() const {
    QSize hint = layout()->sizeHint();
    hint.setHeight(std::max(hint.height(), minimumRowHeight));
    return hint;
}

// Only the background is drawn here; the child labels paint themselves on top. The bottom line
// comes after the hover fill so that the fill does not cover it: in a row 38 high it sits at y 37.
void SongLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hovering_) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, Color::faintFill());
    }
    painter.fillRect(QRectF(0, height() - 1, width(), 1), Color::cardStroke());
}

void SongLine::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SongLine::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// The title column takes what the others leave. The fixed columns add up to 366, five gaps to 60
// and the side margins to 16, so at a width of 800 the title gets 358, here and in a numbered
// detailed row. Changing a width, gap or side margin in just one of the two breaks the match.
SongLineHeader::SongLineHeader(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 6);
    row->setSpacing(SongLine::spacing);
    QList<QLabel*> titles;
    // A width of 0 marks the stretching column, which gets no cell. The calls below run in column
    // order, because each one appends to the layout.
    auto add = [&](const QString& text, int width, Qt::Alignment alignment, int leading = 0) {
        auto* title = label(text, systemFont(12, QFont::Medium), this);
        titles << title;
        if (width == 0) {
            row->addWidget(title, 1);
            return;
        }
        row->addWidget(cell(title, width, alignment, this, leading));
    };
    add(QStringLiteral("#"), SongLine::numberWidth, Qt::AlignRight);
    add(QStringLiteral("Title"), 0, Qt::AlignLeft);
    add(QStringLiteral("Stage"), SongLine::stageWidth, Qt::AlignLeft);
    add(QStringLiteral("BPM"), SongLine::tempoWidth, Qt::AlignRight);
    add(QStringLiteral("Key"), SongLine::keyWidth, Qt::AlignLeft, 16);
    add(QStringLiteral("Checklist"), SongLine::checklistWidth, Qt::AlignRight);
    // The list is copied into the callback, since the local one ends with the constructor.
    Color::followTone(this, [titles] {
        for (QLabel* title : titles)
            Color::setTextColor(title, Color::mutedInk());
    });
}

void SongLineHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRectF(0, height() - 1, width(), 1), Color::cardStroke());
}

}  // namespace cadrillo
