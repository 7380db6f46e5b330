/*
 * Builds a fixed-size modal dialog that lists a file's saved versions beside the text of the
 * chosen one and can put that text back. Showing the dialog calls loadVersions, which reads the
 * versions into versions_ and makes one list row for each in the same order, so a row number is
 * also an index into versions_. A row change arrives in select, which stores the version in
 * selected_ and fills the preview; restore then hands selected_ to texts_ and closes the dialog.
 * texts_ is held by reference and must outlive the dialog.
 */
#include "app/songtools/views/HistorySheet.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <chrono>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/library/LibraryTexts.h"

namespace cadrillo {

namespace {

QFont captionFont() {
    return systemFont(11);
}

// Sets both roles because a plain widget such as the dialog fills with Window, while the list and
// the text preview fill their viewports with Base.
void setGround(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Base, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace

// The member widgets start as children of the dialog and move to their pages below, so Qt owns
// them throughout. The page order set here is used by number elsewhere: in pages_ 0 is the empty
// sentence and 1 the versions, in detail_ 0 is the prompt and 1 the preview with its button.
HistorySheet::HistorySheet(LibraryTexts& texts, PackageRef owner, std::string file,
                           const QString& title, QWidget* parent)
    : QDialog(parent),
      texts_(texts),
      owner_(owner),
      file_(std::move(file)),
      done_(new QPushButton(QStringLiteral("Done"), this)),
      pages_(new QStackedWidget(this)),
      empty_(new QLabel(QString::fromUtf8(emptyText), this)),
      list_(new QListWidget(this)),
      detail_(new QStackedWidget(this)),
      preview_(new QPlainTextEdit(this)),
      restore_(new QPushButton(QStringLiteral("Restore This Version"), this)) {
    setWindowTitle(title + QStringLiteral(" History"));
    setFixedSize(width, height);
    setModal(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    auto* heading = new QLabel(windowTitle(), this);
    heading->setFont(systemFont(13, QFont::DemiBold));
    heading->setAlignment(Qt::AlignCenter);
    bar->addWidget(done_);
    bar->addWidget(heading, 1);
    // Balances the Done button, so the title stands in the middle.
    bar->addSpacing(done_->sizeHint().width());
    column->addLayout(bar);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    column->addWidget(rule);
    column->addWidget(pages_, 1);
    // Done and Escape both end with the Rejected result, while restore ends with Accepted.
    connect(done_, &QPushButton::clicked, this, &QDialog::reject);
    // Push buttons in a dialog are auto-default, so a focused Done would take Return. With this
    // off, Return goes to the default button, Restore, while that one is visible.
    done_->setAutoDefault(false);

    // No versions: the one sentence.
    auto* emptyPage = new QWidget(pages_);
    auto* emptyLayout = new QVBoxLayout(emptyPage);
    emptyLayout->setContentsMargins(16, 16, 16, 16);
    empty_->setParent(emptyPage);
    empty_->setFont(Font::text(Font::callout));
    empty_->setWordWrap(true);
    emptyLayout->addWidget(empty_, 0, Qt::AlignTop | Qt::AlignLeft);
    emptyLayout->addStretch(1);
    pages_->addWidget(emptyPage);

    // The list, a divider and the detail.
    auto* versionsPage = new QWidget(pages_);
    auto* row = new QHBoxLayout(versionsPage);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    list_->setParent(versionsPage);
    // Of the 760 pixels the list takes 280, and the detail gets the rest beside the divider, a
    // little under 480.
    list_->setFixedWidth(listWidth);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setFrameShape(QFrame::NoFrame);
    row->addWidget(list_);
    auto* divider = new QFrame(versionsPage);
    divider->setFrameShape(QFrame::VLine);
    row->addWidget(divider);
    detail_->setParent(versionsPage);
    row->addWidget(detail_, 1);

    auto* pick = new QLabel(QStringLiteral("Pick a version to see it."), detail_);
    pick->setAlignment(Qt::AlignCenter);
    detail_->addWidget(pick);
    auto* shown = new QWidget(detail_);
    auto* shownLayout = new QVBoxLayout(shown);
    shownLayout->setContentsMargins(0, 0, 0, 0);
    shownLayout->setSpacing(12);
    preview_->setParent(shown);
    preview_->setReadOnly(true);
    // Has to follow setReadOnly, which resets the interaction flags; this puts selection by
    // keyboard back beside selection by mouse.
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    preview_->setFont(Font::text(Font::callout));
    preview_->setFrameShape(QFrame::NoFrame);
    preview_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    preview_->document()->setDocumentMargin(12);
    shownLayout->addWidget(preview_, 1);
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(12, 0, 12, 12);
    auto* caption =
        new QLabel(QStringLiteral("Restoring keeps the current text in History too."), shown);
    caption->setFont(captionFont());
    actions->addWidget(caption);
    actions->addStretch(1);
    restore_->setParent(shown);
    restore_->setDefault(true);
    actions->addWidget(restore_);
    shownLayout->addLayout(actions);
    detail_->addWidget(shown);
    pages_->addWidget(versionsPage);

    // The list sends -1 when no row is current, for instance while it is being cleared, and that
    // becomes an empty selection. The upper bound keeps the index inside versions_.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(versions_.size()))
            select(versions_[static_cast<std::size_t>(index)]);
        else
            select(std::nullopt);
    });
    connect(restore_, &QPushButton::clicked, this, &HistorySheet::restore);

    Color::followTone(this, [this, pick, caption] {
        setGround(this, Color::ground());
        setGround(preview_, Color::surface());
        setGround(list_, Color::ground());
        Color::setTextColor(preview_, Color::ink());
        for (QLabel* muted : {empty_, pick, caption})
            Color::setTextColor(muted, Color::mutedInk());
    });
}

// Converts to local time and keeps the month, day, year order fixed; only the names and the clock
// format come from the locale.
QString HistorySheet::savedAtText(Date savedAt) {
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(savedAt.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(milliseconds).toLocalTime();
    const QLocale locale;
    // The short time without seconds, which some locales' short form keeps.
    QString time = locale.timeFormat(QLocale::ShortFormat);
    // Takes the seconds together with the separator before them: "h:mm:ss AP" becomes "h:mm AP"
    // and "HH.mm.ss" becomes "HH.mm". A format without seconds stays as it is.
    time.remove(QRegularExpression(QStringLiteral("[:.]ss")));
    return locale.toString(local.date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(" at ") +
           locale.toString(local.time(), time);
}

// Returns a widget without a parent; the caller has to hand it to the list, which then owns it.
// The second line always names the device and adds the warning only for a concurrent version.
QWidget* HistorySheet::makeRow(const HistoryVersion& version) {
    auto* row = new QWidget;
    auto* lines = new QVBoxLayout(row);
    lines->setContentsMargins(12, 2, 12, 2);
    lines->setSpacing(3);
    auto* when = new QLabel(savedAtText(version.savedAt), row);
    when->setFont(systemFont(13, QFont::Medium));
    Color::setTextColor(when, Color::ink());
    lines->addWidget(when);
    auto* second = new QHBoxLayout;
    second->setSpacing(6);
    auto* device = new QLabel(QString::fromStdString(version.device), row);
    device->setFont(captionFont());
    Color::setTextColor(device, Color::mutedInk());
    second->addWidget(device);
    if (version.concurrent) {
        auto* same = new QLabel(QStringLiteral("edited at the same time"), row);
        same->setObjectName(QStringLiteral("concurrent"));
        same->setFont(captionFont());
        Color::setTextColor(same, Color::warning());
        second->addWidget(same);
    }
    second->addStretch(1);
    lines->addLayout(second);
    return row;
}

void HistorySheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    loadVersions();
}

// Replaces versions_ before touching the list, so row changes sent while the list is cleared and
// refilled are looked up in the new versions. The earlier choice is not kept: the first version is
// picked again.
void HistorySheet::loadVersions() {
    versions_ = texts_.historyVersions(file_, owner_);
    list_->clear();
    for (const HistoryVersion& version : versions_) {
        auto* item = new QListWidgetItem(list_);
        QWidget* row = makeRow(version);
        // An item does not take its height from the widget laid over it, so the row is measured
        // first: a row 40 high gives an item of 48.
        item->setSizeHint(QSize(listWidth, row->sizeHint().height() + 8));
        list_->setItemWidget(item, row);
    }
    pages_->setCurrentIndex(versions_.empty() ? 0 : 1);
    if (versions_.empty()) {
        select(std::nullopt);
    } else {
        list_->setCurrentRow(0);
        // Moving to row 0 already reaches select through the signal, but the list sends nothing
        // when row 0 is current already; this call covers that case.
        select(versions_.front());
    }
}

// Works for a click in the list and for a direct call alike. An empty version only turns the
// detail to its prompt and leaves the list's row and the preview's text as they were.
void HistorySheet::select(std::optional<HistoryVersion> version) {
    selected_ = std::move(version);
    detail_->setCurrentIndex(selected_ ? 1 : 0);
    if (!selected_) return;
    // Brings the list in line after a direct call. Setting the row re-enters select through the
    // signal, and there the row already equals the index, so it goes no deeper. A version missing
    // from versions_ gives index == size, and the list is left alone while the text still shows.
    const auto index = std::ranges::find(versions_, *selected_) - versions_.begin();
    if (index < static_cast<std::ptrdiff_t>(versions_.size()) && list_->currentRow() != index)
        list_->setCurrentRow(static_cast<int>(index));
    // An unreadable version shows empty; the controller reports why.
    preview_->setPlainText(QString::fromStdString(texts_.readVersion(*selected_).value_or("")));
}

// With nothing selected no text is written, and the dialog still closes.
void HistorySheet::restore() {
    if (selected_) texts_.restoreVersion(*selected_, file_, owner_);
    // Closes whether or not the restore went through: a failure is in the alert.
    accept();
}

}  // namespace cadrillo
