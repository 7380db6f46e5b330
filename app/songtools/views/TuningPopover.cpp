/*
 * Shows a tuning and a capo, lets the user change both, and remembers used tunings in the
 * settings. A choice from the menu or the editor goes through useTuning, which tells the holder by
 * onTuning_ and stores the recent list; tuning_ and capo_ change only in setTuning and setCapo, so
 * the display follows when the holder passes the new value back. refresh redraws everything from
 * these two fields and ends in showEditor, which opens, keeps or replaces the custom editor.
 */
#include "app/songtools/views/TuningPopover.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/Stepper.h"
#include "app/kit/SymbolIcons.h"
#include "app/songtools/views/CustomTuningEditor.h"
#include "core/model/JSONValue.h"
#include "core/model/LibraryJSON.h"
#include "core/model/UserDefaults.h"
#include "core/theory/RecentTunings.h"

namespace cadrillo {

namespace {

// The menu's face: the tuning's name over its notes, and a chevron, on the card fill.
class TuningMenuFace : public QAbstractButton {
  public:
    explicit TuningMenuFace(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName("Tuning");
        setMinimumHeight(56);
    }
    // Takes the two texts and hides QWidget::show() for this type; through a base pointer the
    // widget's own show is still reached.
    void show(const QString& name, const QString& notes) {
        name_ = name;
        notes_ = notes;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::cardFill());
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        const QFont nameFont = systemFont(14, QFont::DemiBold);
        const QFont notesFont = Font::text(Font::body);
        const QFontMetricsF nameMetrics(nameFont), notesMetrics(notesFont);
        // Centres the two lines as one block. In a face 56 high, a name line of 17 and a notes
        // line of 15 make 34 with the gap of 2, so the block starts at 11 and the notes at 30. The
        // ascent is added because drawText takes the baseline.
        const double textHeight = nameMetrics.height() + 2 + notesMetrics.height();
        const double top = (height() - textHeight) / 2;
        painter.setFont(nameFont);
        painter.setPen(Color::ink());
        painter.drawText(QPointF(14, top + nameMetrics.ascent()), name_);
        painter.setFont(notesFont);
        painter.setPen(Color::mutedInk());
        painter.drawText(QPointF(14, top + nameMetrics.height() + 2 + notesMetrics.ascent()),
                         notes_);
        const QPixmap chevron =
            SymbolIcons::symbol("chevron.up.chevron.down", 12, Color::mutedInk(), 2);
        painter.drawPixmap(QPointF(width() - 14 - 12, (height() - 12) / 2.0), chevron);
    }

  private:
    QString name_;
    QString notes_;
};

// Yields an empty list when nothing is stored, when the data does not parse or when it is not an
// array; items that are not strings are skipped and the rest kept.
std::vector<std::string> storedTexts(const UserDefaults& defaults) {
    std::vector<std::string> texts;
    const auto stored = defaults.data(TuningPopover::recentKey);
    if (!stored) return texts;
    try {
        const JSONValue value = JSONValue::parse(*stored);
        if (const auto* array = value.asArray())
            for (const JSONValue& item : *array)
                if (const auto* text = item.asString()) texts.push_back(*text);
    } catch (const std::exception&) {
        // Unreadable settings hold no recent tunings.
    }
    return texts;
}

QString menuRow(const QString& title, const QString& detail) {
    return detail.isEmpty() ? title : title + "  " + detail;
}

}  // namespace

// onTuning may be empty, but onCapo has to hold a function, since it is called without a test. The
// settings are held by reference and must outlive the popover.
TuningPopover::TuningPopover(UserDefaults& defaults, Tuning tuning, int capo,
                             std::function<void(const Tuning&)> onTuning,
                             std::function<void(int)> onCapo, QWidget* parent)
    : QWidget(parent),
      defaults_(defaults),
      tuning_(std::move(tuning)),
      capo_(capo),
      onTuning_(std::move(onTuning)),
      onCapo_(std::move(onCapo)),
      menu_(new QMenu(this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(inset, inset, inset, inset);
    column_->setSpacing(18);
    column_->setAlignment(Qt::AlignTop);
    scroll->setWidget(content);
    // The popover's surface shows through.
    content->setAutoFillBackground(false);

    auto* title = new QLabel("Tuning", content);
    title->setFont(systemFont(13, QFont::DemiBold));
    column_->addWidget(title);
    Color::followTone(title, [title] { Color::setTextColor(title, Color::mutedInk()); });

    auto* face = new TuningMenuFace(content);
    menuButton_ = face;
    // The menu is rebuilt for each opening, so its ticks and recent rows match the present state,
    // and it opens at the button's lower left corner.
    connect(face, &QAbstractButton::clicked, this, [this] {
        tuningMenu()->exec(menuButton_->mapToGlobal(QPoint(0, menuButton_->height())));
    });
    column_->addWidget(face);

    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    column_->addWidget(divider);

    auto* capoRow = new QHBoxLayout;
    capoLabel_ = new QLabel(content);
    capoLabel_->setFont(systemFont(14));
    // The stepper's own text is left blank because capoLabel_ beside it tells the fret.
    stepper_ = new Stepper(
        capo_, 0, highestCapo, 1, [](double) { return QString(); }, content);
    stepper_->setAccessibleName("Capo");
    connect(stepper_, &Stepper::valueChanged, this,
            [this](double value) { onCapo_(static_cast<int>(value)); });
    capoRow->addWidget(capoLabel_);
    capoRow->addStretch();
    capoRow->addWidget(stepper_);
    column_->addLayout(capoRow);

    setMinimumWidth(contentWidth);
    Color::followTone(this, [this] { refresh(); });
}

void TuningPopover::setTuning(const Tuning& tuning) {
    tuning_ = tuning;
    refresh();
}

void TuningPopover::setCapo(int capo) {
    capo_ = capo;
    refresh();
}

// One line for the face's accessible description: the preset's name, or "Custom" with the notes
// for a tuning that matches no preset.
QString TuningPopover::menuValue() const {
    if (const auto* preset = tuning_.preset()) return QString::fromStdString(preset->name);
    return "Custom " + QString::fromStdString(tuning_.text());
}

QString TuningPopover::capoText(int capo) {
    return capo != 0 ? QString("Capo on fret %1").arg(capo) : QString("No capo");
}

void TuningPopover::loadRecent() {
    recent_ = RecentTunings::parsed(storedTexts(defaults_));
}

// The tuning already in use is not reported again but still goes into the recent list. That list
// is read afresh from the settings instead of taken from recent_, so entries stored since the last
// load are kept.
void TuningPopover::useTuning(const Tuning& tuning) {
    if (tuning != tuning_ && onTuning_) onTuning_(tuning);
    const auto list = RecentTunings::adding(tuning, RecentTunings::parsed(storedTexts(defaults_)));
    JSONValue::Array texts;
    for (const auto& text : RecentTunings::texts(list))
        texts.emplace_back(text);
    defaults_.setData(recentKey,
                      LibraryJSONEncoder({.pretty = false}).encode(JSONValue(std::move(texts))));
    recent_ = list;
}

void TuningPopover::pickTuning(const Tuning& tuning) {
    // Cleared before useTuning, because the holder may call setTuning from within the callback and
    // the refresh there must already see the editor as unwanted. A tuning without a preset keeps
    // an editor open all the same.
    editing_ = false;
    useTuning(tuning);
    // Needed when the current tuning is picked again: no callback runs then, yet an open editor
    // may have to close.
    refresh();
}

void TuningPopover::startEditing() {
    editing_ = true;
    refresh();
}

// Refills the one menu_ the popover owns; clear deletes the actions of the last opening.
QMenu* TuningPopover::tuningMenu() {
    menu_->clear();
    const auto add = [this](QMenu* into, const QString& title, const QString& detail,
                            const Tuning& tuning) {
        QAction* action = into->addAction(menuRow(title, detail));
        action->setCheckable(true);
        action->setChecked(tuning == tuning_);
        // The tuning is captured by value: useTuning replaces recent_ while this action runs, and
        // a reference into it would dangle.
        connect(action, &QAction::triggered, this, [this, tuning] { pickTuning(tuning); });
    };
    const auto& presets = Tuning::presets();
    add(menu_, "Standard", QString::fromStdString(presets.front().text), Tuning::standard());
    QAction* custom =
        menu_->addAction(SymbolIcons::icon("slider.horizontal.3", 14, Color::ink()), "Custom…");
    connect(custom, &QAction::triggered, this, &TuningPopover::startEditing);
    if (!recent_.empty()) {
        menu_->addSection("Recent");
        for (const auto& tuning : recent_)
            add(menu_, QString::fromStdString(tuning.text()), {}, tuning);
    }
    menu_->addSection("Presets");
    // Starts at 1 because the first preset already stands at the top as "Standard". A tuning that
    // is both recent and a preset is listed, and ticked, in both places.
    for (std::size_t i = 1; i < presets.size(); ++i)
        add(menu_, QString::fromStdString(presets[i].name), QString::fromStdString(presets[i].text),
            presets[i].tuning);
    return menu_;
}

void TuningPopover::showEvent(QShowEvent* event) {
    // Read before refresh on each showing, so tunings stored elsewhere in the meantime appear in
    // the menu.
    loadRecent();
    refresh();
    QWidget::showEvent(event);
}

void TuningPopover::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Color::surface());
}

void TuningPopover::refresh() {
    const auto* preset = tuning_.preset();
    // menuButton_ is set once, in the constructor, to a TuningMenuFace, which makes the cast
    // valid.
    static_cast<TuningMenuFace*>(menuButton_)
        ->show(preset ? QString::fromStdString(preset->name) : QString("Custom"),
               QString::fromStdString(preset ? preset->text : tuning_.text()));
    menuButton_->setAccessibleDescription(menuValue());
    capoLabel_->setText(capoText(capo_));
    Color::setTextColor(capoLabel_, Color::ink());
    {
        // Without the blocker, setting the value would send valueChanged and report the capo back
        // to the holder as if the user had changed it.
        const QSignalBlocker quiet(stepper_);
        stepper_->setValue(capo_);
    }
    showEditor();
}

// The editor is wanted after "Custom…" or while the tuning has no preset. refresh also runs for a
// capo or colour change, so an editor made for the same notes is kept, with whatever was typed in
// it.
void TuningPopover::showEditor() {
    const bool wanted = editing_ || !tuning_.preset();
    if (editor_ && (!wanted || editorNotes_ != tuning_.notes)) {
        // It may be the editor whose button brought the new tuning.
        editor_->hide();
        // deleteLater waits for the event loop, since the editor's own signal may still be
        // running; hiding it first takes it out of sight at once.
        editor_->deleteLater();
        editor_ = nullptr;
    }
    if (!wanted || editor_) return;
    // The editor starts from the tuning shown; a new tuning makes a new editor.
    editorNotes_ = tuning_.notes;
    editor_ = makeEditor();
    // When the popover is short it scrolls; the editor keeps its height.
    editor_->setMinimumHeight(editor_->sizeHint().height());
    // Index 2 is right below the title at 0 and the menu face at 1, and above the divider. Adding
    // a widget above the face would shift it.
    column_->insertWidget(2, editor_);
}

CustomTuningEditor* TuningPopover::makeEditor() {
    // The lambda goes to useTuning and not pickTuning, which would clear editing_ and close the
    // editor for a tuning that matches a preset.
    auto* editor = new CustomTuningEditor(tuning_, this);
    // Using a tuning from the editor leaves it open.
    connect(editor, &CustomTuningEditor::useTuning, this,
            [this](const Tuning& tuning) { useTuning(tuning); });
    return editor;
}

}  // namespace cadrillo
