/*
 * Builds the column of metronome settings and keeps it in step with the metronome. Each control's
 * handler copies the current settings, changes one field and hands the whole copy back through
 * setSettings. The metronome's settingsChanged signal then runs refresh, which writes the values
 * into all the controls and adds or removes beat buttons to fit the time signature. The controls
 * hold no settings of their own, so a change made elsewhere shows up the same way. Controls whose
 * signals also fire on changes made by code are blocked during refresh, or they would write back
 * what they had just been given.
 */
#include "app/metronome/views/MetronomeSettingsView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/Stepper.h"
#include "app/kit/SymbolIcons.h"
#include "app/metronome/MetronomeModel.h"

namespace cadrillo {

namespace {

// The picker's entries are made from this list in order, so a chosen index leads straight back to
// its unit.
constexpr std::int64_t units[] = {2, 4, 8, 16};
// The position here is the button's id in the group, and must match the order of the names in the
// constructor.
constexpr Subdivision subdivisions[] = {Subdivision::none, Subdivision::eighths,
                                        Subdivision::triplets, Subdivision::sixteenths};
// Choosing a sound looks it up here by index, while refresh selects the entry by the enum's own
// number. The order must therefore equal the enum's values counted from 0.
constexpr ClickSound sounds[] = {ClickSound::click, ClickSound::wood, ClickSound::beep};
constexpr int volumeSteps = 1000;

// The word is read out as part of a beat button's accessible name; a value outside the three gives
// an empty string.
QString accentWord(BeatAccent accent) {
    switch (accent) {
        case BeatAccent::accent:
            return QStringLiteral("accent");
        case BeatAccent::normal:
            return QStringLiteral("normal");
        case BeatAccent::mute:
            return QStringLiteral("mute");
    }
    return {};
}

QLabel* mutedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    Color::followTone(label, [label] { Color::setTextColor(label, Color::mutedInk()); });
    return label;
}

// The callback keeps only a view of the symbol's name and runs after this function has returned,
// so the characters must outlive the label. String literals, as passed below, do.
QLabel* symbolLabel(std::string_view symbol, QWidget* parent) {
    auto* label = new QLabel(parent);
    Color::followTone(label, [label, symbol] {
        label->setPixmap(SymbolIcons::symbol(symbol, 14, Color::mutedInk(), 2));
    });
    return label;
}

QComboBox* picker(const QString& name, const QStringList& items, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->addItems(items);
    // The visible title is a separate label, so the box needs a name of its own for screen
    // readers.
    box->setAccessibleName(name);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

// One segment of the subdivision's control; the chosen one filled with the accent.
class Segment : public QAbstractButton {
  public:
    explicit Segment(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        Color::followTone(this);
    }
    QSize sizeHint() const override {
        // Leaves 8 points on each side of the text and 4 above and below.
        return {fontMetrics().horizontalAdvance(text()) + 16, fontMetrics().height() + 8};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Moved in by half a point so that the one-point outline falls on whole pixels and is not
        // cut off at the edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(Color::cardStroke(), 1));
        p.setBrush(isChecked() ? PageAccent::of(this) : Color::cardFill());
        p.drawRect(box);
        p.setPen(isChecked() ? Color::ground() : Color::ink());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

}  // namespace

MetronomeSettingsView::BeatButton::BeatButton(MetronomeModel& metronome, int beat, QWidget* parent)
    : QAbstractButton(parent), metronome_(metronome), beat_(beat) {
    setCursor(Qt::PointingHandCursor);
    // A click changes only the metronome's settings. The button's new look comes back through
    // settingsChanged and the view's refresh.
    connect(this, &QAbstractButton::clicked, this,
            [this] { metronome_.setSettings(metronome_.settings().cyclingAccent(beat_)); });
    refresh();
}

// Must run whenever the accent may have changed, as the accessible name is stored while the dot is
// read afresh at each paint. Beat numbers count from 0 inside and from 1 outside: beat_ 2 is read
// as "Beat 3, accent".
void MetronomeSettingsView::BeatButton::refresh() {
    setAccessibleName(QStringLiteral("Beat %1, ").arg(beat_ + 1) +
                      accentWord(metronome_.settings().accent(beat_)));
    update();
}

double MetronomeSettingsView::BeatButton::dotSize() const {
    return metronome_.settings().accent(beat_) == BeatAccent::accent ? 16 : 12;
}

void MetronomeSettingsView::BeatButton::paintEvent(QPaintEvent*) {
    const BeatAccent kind = metronome_.settings().accent(beat_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor muted = Color::mutedInk();
    const double r = dotSize() / 2;
    // The centre is fixed at 9 points down, so large and small dots line up across the row. An
    // accent of radius 8 spans 1 to 17 and stays clear of the number, which starts at 21.
    const QPointF centre(width() / 2.0, 9);
    p.setPen(Qt::NoPen);
    p.setBrush(kind == BeatAccent::accent   ? PageAccent::of(this)
               : kind == BeatAccent::normal ? muted
                                            : QColor(Qt::transparent));
    p.drawEllipse(centre, r, r);
    // A muted beat is an empty ring. The radius is cut by half the line's width, so the ring's
    // outer edge matches a normal dot of 12 points.
    if (kind == BeatAccent::mute) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(muted, 1));
        p.drawEllipse(centre, r - 0.5, r - 0.5);
    }
    p.setPen(muted);
    p.setFont(Font::text(Font::footnote));
    p.drawText(QRectF(0, 21, width(), 13), Qt::AlignCenter, QString::number(beat_ + 1));
}

// The controls are made and connected first and get their real values from the refresh at the end,
// so the values they start with don't matter.
MetronomeSettingsView::MetronomeSettingsView(MetronomeModel& metronome, QWidget* parent)
    : QWidget(parent), metronome_(metronome) {
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(16);

    // Time signature.
    auto* meter = new QHBoxLayout;
    auto* meterTitle = new QLabel(QStringLiteral("Time signature"), this);
    meter->addWidget(meterTitle);
    meter->addStretch(1);
    beats_ = new Stepper(
        4, 1, 16, 1, [](double value) { return QString::number(value); }, this);
    beats_->setAccessibleName(QStringLiteral("Beats"));
    meter->addWidget(beats_);
    meter->addWidget(mutedLabel(QStringLiteral("/"), this));
    QStringList unitNames;
    for (const std::int64_t unit : units)
        unitNames << QString::number(unit);
    unit_ = picker(QStringLiteral("Beat unit"), unitNames, this);
    meter->addWidget(unit_);
    rows->addLayout(meter);
    connect(beats_, &Stepper::valueChanged, this, [this](double value) {
        MetronomeSettings changed = metronome_.settings();
        // The stepper reports a double while beats are whole, so the value is rounded; a plain
        // cast would turn 2.999 into 2.
        changed.timeSignature.beats = static_cast<std::int64_t>(std::lround(value));
        metronome_.setSettings(std::move(changed));
    });
    // The activated signal comes only from the user's choice, not from refresh setting the index.
    connect(unit_, &QComboBox::activated, this, [this](int index) {
        MetronomeSettings changed = metronome_.settings();
        changed.timeSignature.unit = units[index];
        metronome_.setSettings(std::move(changed));
    });

    // Subdivision, as segments.
    auto* subdivisionColumn = new QVBoxLayout;
    subdivisionColumn->setSpacing(6);
    subdivisionColumn->addWidget(new QLabel(QStringLiteral("Subdivision"), this));
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // A button group is exclusive by default, so checking one segment unchecks the one before.
    subdivision_ = new QButtonGroup(this);
    const QString names[] = {QStringLiteral("None"), QStringLiteral("8ths"),
                             QStringLiteral("Triplets"), QStringLiteral("16ths")};
    for (int i = 0; i < 4; ++i) {
        auto* segment = new Segment(this);
        segment->setText(names[i]);
        segment->setCheckable(true);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        segment->setAccessibleDescription(QStringLiteral("Subdivision"));
        subdivision_->addButton(segment, i);
        segments->addWidget(segment);
    }
    subdivisionColumn->addLayout(segments);
    rows->addLayout(subdivisionColumn);
    // idClicked reports clicks only. Checking a button from refresh does not raise it, which is
    // why refresh needs no blocker there.
    connect(subdivision_, &QButtonGroup::idClicked, this, [this](int id) {
        MetronomeSettings changed = metronome_.settings();
        changed.subdivision = subdivisions[id];
        metronome_.setSettings(std::move(changed));
    });

    // Accents.
    auto* accents = new QVBoxLayout;
    accents->setSpacing(6);
    accents->addWidget(new QLabel(QStringLiteral("Accents"), this));
    accentsRow_ = new QHBoxLayout;
    accentsRow_->setSpacing(8);
    // This stretch stays the last item of the row and pushes the beat buttons to the left; refresh
    // inserts new ones before it.
    accentsRow_->addStretch(1);
    accents->addLayout(accentsRow_);
    auto* caption = mutedLabel(QStringLiteral("Tap a beat: accent → normal → silent"), this);
    caption->setFont(Font::text(Font::footnote));
    accents->addWidget(caption);
    rows->addLayout(accents);

    // Count-in, sound.
    const auto pickerRow = [this, rows](const QString& title, QComboBox* box) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(title, this));
        row->addStretch(1);
        row->addWidget(box);
        rows->addLayout(row);
    };
    countIn_ =
        picker(QStringLiteral("Count-in before recording"),
               {QStringLiteral("None"), QStringLiteral("1 bar"), QStringLiteral("2 bars")}, this);
    pickerRow(QStringLiteral("Count-in before recording"), countIn_);
    connect(countIn_, &QComboBox::activated, this, [this](int index) {
        MetronomeSettings changed = metronome_.settings();
        // The entries are ordered so that the index is the number of bars: 0 for none, 1 or 2.
        changed.countInBars = index;
        metronome_.setSettings(std::move(changed));
    });
    QStringList soundNames;
    for (const ClickSound sound : sounds)
        soundNames << QString::fromStdString(displayName(sound));
    sound_ = picker(QStringLiteral("Sound"), soundNames, this);
    pickerRow(QStringLiteral("Sound"), sound_);
    connect(sound_, &QComboBox::activated, this, [this](int index) {
        MetronomeSettings changed = metronome_.settings();
        changed.sound = sounds[index];
        metronome_.setSettings(std::move(changed));
    });

    // Volume.
    auto* volumeRow = new QHBoxLayout;
    volumeRow->addWidget(symbolLabel("speaker.fill", this));
    volume_ = new QSlider(Qt::Horizontal, this);
    volume_->setRange(0, volumeSteps);
    volume_->setAccessibleName(QStringLiteral("Volume"));
    volumeRow->addWidget(volume_, 1);
    volumeRow->addWidget(symbolLabel("speaker.wave.3.fill", this));
    rows->addLayout(volumeRow);
    // valueChanged fires while dragging, so the volume follows the handle. It also fires for
    // changes made by code, so refresh has to block it: a stored 0.1234 would otherwise come back
    // as 0.123.
    connect(volume_, &QSlider::valueChanged, this, [this](int value) {
        MetronomeSettings changed = metronome_.settings();
        changed.volume = static_cast<double>(value) / volumeSteps;
        metronome_.setSettings(std::move(changed));
    });

    flashOnly_ = new QCheckBox(QStringLiteral("Flash only (no sound)"), this);
    rows->addWidget(flashOnly_);
    // toggled also fires when the box is set by code, so refresh blocks it as well.
    connect(flashOnly_, &QCheckBox::toggled, this, [this](bool on) {
        MetronomeSettings changed = metronome_.settings();
        changed.muted = on;
        metronome_.setSettings(std::move(changed));
    });

    // Connected after the controls exist, since refresh touches every one of them.
    connect(&metronome_, &MetronomeModel::settingsChanged, this, &MetronomeSettingsView::refresh);
    Color::followTone(this, [this] { update(); });
    refresh();
}

// The index is the position in the subdivisions list, 0 to 3; any other gives null.
QAbstractButton* MetronomeSettingsView::subdivisionButton(int index) const {
    return subdivision_->button(index);
}

// Safe to run repeatedly: it only copies the metronome's values into the controls and reuses the
// beat buttons that still fit.
void MetronomeSettingsView::refresh() {
    const MetronomeSettings& settings = metronome_.settings();
    beats_->setValue(static_cast<double>(settings.timeSignature.beats));
    {
        const QSignalBlocker block(unit_);
        // The unit is found by its text. One that is not in the list gives -1, which leaves the
        // picker with nothing selected.
        unit_->setCurrentIndex(unit_->findText(QString::number(settings.timeSignature.unit)));
    }
    for (int i = 0; i < 4; ++i)
        if (subdivisions[i] == settings.subdivision) subdivision_->button(i)->setChecked(true);
    // A negative count is raised to 0 before the cast, as it would otherwise become a huge
    // unsigned number and the loop below would add buttons without end.
    const auto beats =
        static_cast<std::size_t>(std::max<std::int64_t>(0, settings.timeSignature.beats));
    // Buttons leave and join only at the end, so each one's beat number stays equal to its place
    // in the list. Going from 4 beats to 6 keeps the first four and adds numbers 4 and 5. Deleting
    // a button also takes it out of the layout.
    while (beatButtons_.size() > beats) {
        delete beatButtons_.back();
        beatButtons_.pop_back();
    }
    while (beatButtons_.size() < beats) {
        auto* button = new BeatButton(metronome_, static_cast<int>(beatButtons_.size()), this);
        // Inserted just before the last item, the stretch, so the beats stay in order from the
        // left.
        accentsRow_->insertWidget(accentsRow_->count() - 1, button);
        beatButtons_.push_back(button);
    }
    // The buttons that were kept need this too, since their accents may have changed without the
    // count changing.
    for (BeatButton* button : beatButtons_)
        button->refresh();
    {
        const QSignalBlocker block(countIn_);
        countIn_->setCurrentIndex(static_cast<int>(settings.countInBars));
    }
    {
        const QSignalBlocker block(sound_);
        sound_->setCurrentIndex(static_cast<int>(settings.sound));
    }
    {
        const QSignalBlocker block(volume_);
        // Rounded to the nearest step, as a product such as 0.29 * 1000 can land just under the
        // whole number and a cast would drop a step.
        volume_->setValue(static_cast<int>(std::lround(settings.volume * volumeSteps)));
    }
    {
        const QSignalBlocker block(flashOnly_);
        flashOnly_->setChecked(settings.muted);
    }
}

}  // namespace cadrillo
