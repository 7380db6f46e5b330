/*
 * Builds the whole settings form in the constructor: each section adds a header, a card of rows
 * and, where needed, a caption to one scrolling column. Controls are filled from the stored
 * settings first and connected to their writers afterwards, so filling them writes nothing back.
 * The small helpers above the class make the rows, captions and pickers and read the stored nudge.
 * The legal buttons lead to showDocument, whose sheet and shown document are set together and
 * cleared together when the sheet finishes.
 */
#include "app/shell/SettingsView.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Stepper.h"
#include "app/kit/ToggleSwitch.h"
#include "app/library/CloudUIState.h"
#include "core/model/UserDefaults.h"
#include "platform/device/DeviceName.h"

namespace cadrillo {

namespace {

const QColor captionInk(142, 142, 147);

// The size is passed along because a string_view need not end in a zero byte.
QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One section of the grouped form: its rows on a rounded card, hairlines between them.
class FormCard : public QWidget {
  public:
    explicit FormCard(QWidget* parent) : QWidget(parent), rows_(new QVBoxLayout(this)) {
        rows_->setContentsMargins(12, 2, 12, 2);
        rows_->setSpacing(0);
    }

    // The height is only a minimum, so a row whose label wraps onto more lines can grow.
    void addRow(QWidget* row) {
        row->setMinimumHeight(36);
        rows_->addWidget(row);
    }

  protected:
    // The half-pixel inset keeps the one-pixel outline inside the widget. The hairlines start at
    // the second row, so four rows get three lines, drawn with the pen of the outline and inset by
    // the layout's side margin of 12.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(card, QColor(255, 255, 255, 14));
        painter.setPen(QPen(QColor(255, 255, 255, 22), 1));
        painter.drawPath(card);
        for (int i = 1; i < rows_->count(); ++i) {
            // A layout item without a widget, such as a spacer, gets no line.
            const QWidget* row = rows_->itemAt(i)->widget();
            if (!row) continue;
            // The half pixel centres the line on one pixel row: a first row 36 high below the
            // margin of 2 puts the second at 38 and its line at 38.5.
            const double y = row->geometry().top() + 0.5;
            painter.drawLine(QPointF(12, y), QPointF(width() - 12, y));
        }
    }

  private:
    QVBoxLayout* rows_;
};

// The label takes the spare width and wraps, while the control keeps its own width at the right.
// Adding the control to the layout makes the row its parent, whatever parent it was created with.
QWidget* labelledRow(const QString& title, QWidget* control, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    auto* label = new QLabel(title, row);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(systemFont(11));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, captionInk);
    label->setPalette(palette);
    return label;
}

// Each item shows the case's title and carries its enum name as data. The name is what gets
// stored, so the order of the cases can change without changing a saved choice. A missing key or
// an unknown name selects the fallback, which is shown but not stored.
template <class E>
QComboBox* picker(UserDefaults& defaults, std::string_view key, E fallback, QWidget* parent) {
    auto* box = new QComboBox(parent);
    for (const E value : allCases<E>())
        box->addItem(fromView(title(value)), fromView(enumName(value)));
    const auto stored = defaults.data(key);
    const E current = stored ? enumFromName<E>(*stored).value_or(fallback) : fallback;
    box->setCurrentIndex(box->findData(fromView(enumName(current))));
    // Connected after the index is set, so only later changes are written. The key is captured as
    // a view and the defaults by reference: both the key's characters and the defaults must
    // outlive the box.
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [box, &defaults, key] {
        defaults.setData(key, box->currentData().toString().toStdString());
    });
    return box;
}

// Reads the nudge strictly: the whole text must be one finite number, else the result is 0. "12.5"
// gives 12.5, but "12ms" gives 0 because parsing stops at the "m". The range is not applied here.
double storedNudge(const UserDefaults& defaults) {
    const auto text = defaults.data(SettingsView::latencyNudgeKey);
    if (!text) return 0;
    double value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The finite check is needed because from_chars also accepts "inf" and "nan".
    if (error != std::errc() || end != text->data() + text->size() || !std::isfinite(value))
        return 0;
    return value;
}

}  // namespace

QString SettingsView::nudgeLabel(double milliseconds) {
    // Toward zero; a value with no whole-number form shows as 0.
    const double whole = std::isfinite(milliseconds) ? std::trunc(milliseconds) : 0;
    // Casting a double that long long can't hold is undefined, and 9e18 lies just below the limit
    // of about 9.22e18. The cast also drops the sign of a negative zero: -2.7 shows as -2, and
    // -0.5 as 0.
    return QStringLiteral("Line-up nudge: %1 ms")
        .arg(std::abs(whole) < 9e18 ? static_cast<long long>(whole) : 0LL);
}

// The defaults are kept by reference and used by the handlers for as long as the view lives, so
// they must outlive it.
SettingsView::SettingsView(UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), defaults_(defaults) {
    setWindowTitle(QStringLiteral("Settings"));
    setFixedSize(viewWidth, viewHeight);
    // A window of its own: closed from the keyboard as a dialog is.
    auto* close = new QAction(QStringLiteral("Close"), this);
    close->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    // Works wherever the focus sits in this window, the name field included. The action must also
    // be added to the widget, or its shortcuts would never fire.
    close->setShortcutContext(Qt::WindowShortcut);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The form follows the width of the viewport, so long labels wrap and only vertical scrolling
    // is needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    auto* form = new QWidget(scroll);
    scroll->setWidget(form);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(6);

    // Appends to the end of the column and returns the empty card. A section's caption must
    // therefore be added before the next section is started.
    auto section = [&](const QString& title) {
        auto* header = new QLabel(title, form);
        header->setFont(systemFont(13, QFont::DemiBold));
        column->addSpacing(12);
        column->addWidget(header);
        auto* card = new FormCard(form);
        column->addWidget(card);
        return card;
    };

    // Lyrics.
    FormCard* lyricsCard = section(QStringLiteral("Lyrics"));
    lyrics_ = new ToggleSwitch(lyricsCard);
    lyrics_->setChecked(readBoolSetting(defaults_, lyricsUseSystemFontKey));
    lyricsCard->addRow(labelledRow(
        QStringLiteral("Show lyrics in the regular font instead of the typewriter font"), lyrics_,
        lyricsCard));
    column->addWidget(caption(
        QStringLiteral("Chords always use the typewriter font so they line up above the words."),
        form));
    connect(lyrics_, &ToggleSwitch::toggled, this,
            [this](bool on) { writeBoolSetting(defaults_, lyricsUseSystemFontKey, on); });

    // This device.
    FormCard* deviceCard = section(QStringLiteral("This device"));
    deviceName_ = new QLineEdit(deviceCard);
    // Shown while the field is empty, so the default name is visible without being entered as the
    // user's own.
    deviceName_->setPlaceholderText(QString::fromStdString(defaultDeviceName(defaults_)));
    deviceName_->setText(QString::fromStdString(defaults_.data(DeviceName::nameKey).value_or("")));
    deviceName_->setMinimumWidth(220);
    deviceCard->addRow(
        labelledRow(QStringLiteral("Name in version history"), deviceName_, deviceCard));
    column->addWidget(caption(QStringLiteral("Shown next to versions saved here, so you can tell "
                                             "this computer and your other devices apart."),
                              form));
    // Runs on each edit, not just on Enter. Clearing the field stores an empty text under the key;
    // it does not remove the key.
    connect(deviceName_, &QLineEdit::textChanged, this, [this](const QString& text) {
        defaults_.setData(DeviceName::nameKey, text.toStdString());
    });

    // Piano Roll.
    FormCard* rollCard = section(QStringLiteral("Piano Roll"));
    limitDragging_ = new ToggleSwitch(rollCard);
    limitDragging_->setChecked(readBoolSetting(defaults_, limitDraggingKey));
    rollCard->addRow(labelledRow(
        QStringLiteral("Limit dragging to one direction (Shift switches while dragging)"),
        limitDragging_, rollCard));
    connect(limitDragging_, &ToggleSwitch::toggled, this,
            [this](bool on) { writeBoolSetting(defaults_, limitDraggingKey, on); });
    backClick_ = picker(defaults_, backClickKey, SideButtonClick::undo, rollCard);
    backWheel_ = picker(defaults_, backWheelKey, SideButtonWheel::zoomTime, rollCard);
    forwardClick_ = picker(defaults_, forwardClickKey, SideButtonClick::redo, rollCard);
    forwardWheel_ = picker(defaults_, forwardWheelKey, SideButtonWheel::zoomPitch, rollCard);
    rollCard->addRow(labelledRow(QStringLiteral("Mouse back button"), backClick_, rollCard));
    rollCard->addRow(
        labelledRow(QStringLiteral("Back button held while scrolling"), backWheel_, rollCard));
    rollCard->addRow(labelledRow(QStringLiteral("Mouse forward button"), forwardClick_, rollCard));
    rollCard->addRow(labelledRow(QStringLiteral("Forward button held while scrolling"),
                                 forwardWheel_, rollCard));
    column->addWidget(caption(QStringLiteral("With the pointer over the piano roll: Ctrl+scroll "
                                             "zooms time, Alt+scroll zooms pitch, middle-drag "
                                             "moves around."),
                              form));

    // Recording.
    FormCard* recordingCard = section(QStringLiteral("Recording"));
    // Steps by 1 from -200 to 200, with nudgeLabel as the text for the value.
    nudge_ =
        new Stepper(storedNudge(defaults_), -nudgeLimit, nudgeLimit, 1, &nudgeLabel, recordingCard);
    recordingCard->addRow(nudge_);
    column->addWidget(caption(QStringLiteral("If takes recorded over others sound late, raise "
                                             "this; if early, lower it. Bluetooth headphones "
                                             "usually need more."),
                              form));
    // QString::number writes a period whatever the locale, the form storedNudge can read back: -15
    // is stored as "-15".
    connect(nudge_, &Stepper::valueChanged, this, [this](double value) {
        defaults_.setData(latencyNudgeKey, QString::number(value).toStdString());
    });

    // Privacy & Legal.
    FormCard* legalCard = section(QStringLiteral("Privacy & Legal"));
    auto* note = caption(QStringLiteral("Without an account, Cadrillo collects nothing: your files "
                                        "stay on your devices and in your own library folder. "
                                        "Cadrillo keeps what the Privacy Policy lists. No ads, "
                                        "tracking or analytics either way."),
                         legalCard);
    note->setContentsMargins(0, 8, 0, 8);
    // The note is a row like the buttons, so a hairline parts it from the first of them.
    legalCard->addRow(note);
    // Indexed by the numeric value of LegalDocument, as documentButtons_ is, so the order must
    // match the enum. A new document needs a title here and a larger button array, or the index
    // runs past the end of both.
    const char* titles[] = {"Privacy Policy\u2026", "Terms of Use\u2026", "Acknowledgements\u2026"};
    for (const LegalDocument document : allLegalDocuments) {
        const auto index = static_cast<std::size_t>(document);
        auto* button = new QPushButton(QString::fromUtf8(titles[index]), legalCard);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; color: #7ddc64; "
                           "padding: 0; border: none; }"));
        documentButtons_[index] = button;
        legalCard->addRow(button);
        // The document is captured by value, since the loop variable is gone by the time of a
        // click.
        connect(button, &QPushButton::clicked, this, [this, document] { showDocument(document); });
    }
    column->addStretch(1);
}

// The document's value must lie between 0 and 2, as the array is read without a check.
QPushButton* SettingsView::documentButton(LegalDocument document) const {
    return documentButtons_[static_cast<std::size_t>(document)];
}

// Makes the sheet anew for each showing and returns while it is still open. A call made while a
// sheet is up changes nothing, not even which document counts as shown.
void SettingsView::showDocument(LegalDocument document) {
    if (sheet_) return;
    showingDocument_ = document;
    auto* sheet = new QDialog(this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setMinimumSize(sheetWidth, sheetHeight);
    auto* layout = new QVBoxLayout(sheet);
    auto* toolbar = new QHBoxLayout;
    toolbar->addStretch(1);
    auto* done = new QPushButton(QStringLiteral("Done"), sheet);
    done->setDefault(true);
    toolbar->addWidget(done);
    layout->addLayout(toolbar);
    layout->addWidget(makeLegalDocumentView(document, sheet), 1);
    connect(done, &QPushButton::clicked, sheet, &QDialog::accept);
    // However the sheet goes, the document is no longer shown.
    connect(sheet, &QDialog::finished, this, [this] {
        // The closed sheet is deleted a little later, so the pointer is cleared here rather than
        // left to the QPointer; another document can then be opened at once.
        showingDocument_.reset();
        sheet_ = nullptr;
    });
    sheet_ = sheet;
    // Unlike exec(), open() does not wait for the sheet to close, so the cleanup has to sit in the
    // handler above.
    sheet->open();
}

}  // namespace cadrillo
