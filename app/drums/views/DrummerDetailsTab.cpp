/*
 * Builds the column of controls for a drummer's finer settings, each tied to one field of
 * DrummerSettings. The constructor sets the controls from its copy of the settings, and their
 * handlers leave that copy alone. A change goes to the host instead, as a name and a small
 * function that sets the field in whatever settings it is handed. Pickers deal in indexes, so the
 * list that fills one and the list its handler looks in must have the same order. Which lead sound
 * picker appears, if any, is settled by the lead at construction.
 */
#include "app/drums/views/DrummerDetailsTab.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/drums/views/DrummerWidgets.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/CommitSlider.h"

namespace cadrillo {

using DrummerWidgets::text;

namespace {

// The texts follow the order of allCases, which lets a picker's handler turn the chosen index back
// into a value.
template <class E>
QStringList names() {
    QStringList out;
    for (const E value : allCases<E>())
        out << text(displayName(value));
    return out;
}

// The reverse of that lookup, for the item a picker starts on. A value missing from allCases would
// give the list's size, one past the last item.
template <class E>
int indexOf(E value) {
    const auto all = allCases<E>();
    return static_cast<int>(std::find(all.begin(), all.end(), value) - all.begin());
}

}  // namespace

DrummerDetailsTab::DrummerDetailsTab(std::shared_ptr<DrummerHost> host,
                                     const DrummerSettings& settings, QWidget* parent)
    : QWidget(parent), host_(std::move(host)), settings_(settings) {
    setMaximumWidth(520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const auto slider = [&](const QString& label, std::int64_t value, std::int64_t lower,
                            std::int64_t upper, std::int64_t step, CommitSlider::Format format,
                            const QString& help,
                            std::function<void(DrummerSettings&, std::int64_t)> set) {
        auto* row = new CommitSlider(label, value, lower, upper, step, std::move(format));
        if (!help.isEmpty()) row->setToolTip(help);
        // Everything but the page itself is captured by value, because the commit runs long after
        // this helper's parameters are gone. The label doubles as the name of the edit.
        row->commit = [this, name = label.toStdString(), set](std::int64_t v) {
            host_->edit(name, [set, v](DrummerSettings& s) { set(s, v); });
        };
        column->addWidget(row);
        return row;
    };
    ghostNotes_ = slider(
        QStringLiteral("Ghost Notes"), settings_.ghostNotes, 0, 100, 1,
        [](std::int64_t v) { return v == 0 ? QStringLiteral("Off") : QString::number(v); }, {},
        [](DrummerSettings& s, std::int64_t v) { s.ghostNotes = v; });

    snare_ = picker(
        QStringLiteral("Snare"), names<SnareSound>(), indexOf(settings_.snare), {}, [this](int i) {
            const SnareSound sound = allCases<SnareSound>()[static_cast<std::size_t>(i)];
            host_->edit("Snare", [sound](DrummerSettings& s) { s.snare = sound; });
        });
    // The picker hands back only the box; its parent is the row that also holds the caption and
    // the tooltip, so the row is what goes into the column.
    column->addWidget(snare_->parentWidget());

    QStringList percussion;
    // Stays at 0, the entry for no percussion, if nothing in the list equals the current setting.
    int chosen = 0;
    const auto items = percussionItems();
    for (std::size_t i = 0; i < items.size(); ++i) {
        percussion << QString::fromStdString(items[i].text());
        if (items[i] == settings_.percussion) chosen = static_cast<int>(i);
    }
    percussion_ = picker(QStringLiteral("Percussion"), percussion, chosen, {}, [this](int i) {
        // The list is built afresh by the same function that filled the picker, so index i means
        // the same entry in both.
        const Percussion p = percussionItems()[static_cast<std::size_t>(i)];
        host_->edit("Percussion", [p](DrummerSettings& s) { s.percussion = p; });
    });
    column->addWidget(percussion_->parentWidget());

    // The two pickers share leadSound_, and at most one is made. For any other lead the column
    // goes straight on to Feel, and leadSound_ isn't set here.
    if (settings_.lead == HandLead::hiHat) {
        leadSound_ =
            picker(QStringLiteral("Hi-Hat"), names<HiHatPosition>(), indexOf(settings_.hiHat),
                   QStringLiteral("How open the hats play. Auto opens them up as Intensity rises."),
                   [this](int i) {
                       const auto v = allCases<HiHatPosition>()[static_cast<std::size_t>(i)];
                       host_->edit("Hi-Hat Position", [v](DrummerSettings& s) { s.hiHat = v; });
                   });
        column->addWidget(leadSound_->parentWidget());
    } else if (settings_.lead == HandLead::cymbals) {
        leadSound_ =
            picker(QStringLiteral("Cymbals"), names<CymbalSound>(), indexOf(settings_.cymbalSound),
                   QStringLiteral(
                       "The cymbal the hands lead on. Auto: the ride, crashed on loud accents."),
                   [this](int i) {
                       const auto v = allCases<CymbalSound>()[static_cast<std::size_t>(i)];
                       host_->edit("Cymbals Sound", [v](DrummerSettings& s) { s.cymbalSound = v; });
                   });
        column->addWidget(leadSound_->parentWidget());
    }
    feel_ = slider(QStringLiteral("Feel"), settings_.feel, -50, 50, 1, &DrummerDetailsTab::feelText,
                   QStringLiteral("Push: a little ahead of the beat. Pull: a little behind it."),
                   [](DrummerSettings& s, std::int64_t v) { s.feel = v; });
    dynamics_ = slider(
        QStringLiteral("Dynamics"), settings_.dynamics, 0, 200, 5,
        [](std::int64_t v) { return QString::number(v) + QStringLiteral("%"); },
        QStringLiteral("How far apart soft and loud hits are: 0% all alike, 200% "
                       "twice the difference"),
        [](DrummerSettings& s, std::int64_t v) { s.dynamics = v; });
    humanize_ = slider(QStringLiteral("Humanize"), settings_.humanize, 0, 100, 1, {}, {},
                       [](DrummerSettings& s, std::int64_t v) { s.humanize = v; });

    auto* tempoRow = new QWidget;
    tempoRow->setToolTip(
        QStringLiteral("Half time puts the backbeat on 3; double time plays twice as fast"));
    auto* tempoLine = new QHBoxLayout(tempoRow);
    tempoLine->setContentsMargins(0, 0, 0, 0);
    tempoLine->setSpacing(6);
    auto* tempoLabel = DrummerWidgets::caption(QStringLiteral("Tempo"), 13);
    // As wide as the pickers' captions, so the segments start where the boxes do.
    tempoLabel->setFixedWidth(CommitSlider::titleWidth);
    tempoLine->addWidget(tempoLabel);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    for (const DrummerTime time : allCases<DrummerTime>()) {
        auto* segment = DrummerWidgets::segment(text(displayName(time)));
        segment->setChecked(time == settings_.time);
        // Sent by a click but not by setChecked, so marking the current tempo above makes no edit.
        // The loop's value is copied into the handler, giving each segment its own.
        connect(segment, &QPushButton::clicked, this, [this, time] {
            host_->edit("Tempo", [time](DrummerSettings& s) { s.time = time; });
        });
        segments->addWidget(segment);
        tempo_.push_back(segment);
    }
    tempoLine->addLayout(segments);
    tempoLine->addStretch(1);
    column->addWidget(tempoRow);
    // Takes up the spare height, keeping the rows together at the top.
    column->addStretch(1);
}

// Shows only the side, not the amount: -30 and -5 both read "Push", and only 0 reads "On".
QString DrummerDetailsTab::feelText(std::int64_t v) {
    return v < 0 ? QStringLiteral("Push") : v == 0 ? QStringLiteral("On") : QStringLiteral("Pull");
}

// None first, then three amounts of each kind, ten entries in all: 1 to 3 are tambourine, 4 to 6
// shaker and 7 to 9 claps, so index 5 is shaker at amount 2. Reordering this moves the picker's
// texts and its handler's lookup together.
std::vector<Percussion> DrummerDetailsTab::percussionItems() {
    std::vector<Percussion> out{Percussion::none()};
    for (const auto kind :
         {Percussion::Kind::tambourine, Percussion::Kind::shaker, Percussion::Kind::claps})
        for (std::int64_t amount = 1; amount <= 3; ++amount)
            out.push_back(Percussion::of(kind, amount));
    return out;
}

// Makes a captioned row and returns the box inside it. The row has no parent yet, so the caller
// must add it to a layout, which then gives it an owner.
QComboBox* DrummerDetailsTab::picker(const QString& label, const QStringList& items, int current,
                                     const QString& help, std::function<void(int)> chosen) {
    auto* row = new QWidget;
    if (!help.isEmpty()) row->setToolTip(help);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto* name = DrummerWidgets::caption(label, 13);
    name->setFixedWidth(CommitSlider::titleWidth);
    line->addWidget(name);
    auto* box = new QComboBox;
    box->setFont(Font::text(Font::body));
    // The caption is a separate label, so the box needs the name itself for screen readers.
    box->setAccessibleName(label);
    box->addItems(items);
    box->setCurrentIndex(current);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Unlike currentIndexChanged, activated comes only from the user's choice, so setting the
    // index from code sends no edit. It also comes when the same item is chosen again.
    connect(box, &QComboBox::activated, this, [chosen](int i) { chosen(i); });
    line->addWidget(box);
    line->addStretch(1);
    return box;
}

}  // namespace cadrillo
