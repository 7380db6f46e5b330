/*
 * Builds one row of follow controls from a snapshot of the part's settings and turns clicks into
 * requests on the model's bassFollow() object. Take picks, both bars choices and the again button
 * end in follow(), which adds the stored part, song and pattern; Off goes to stopFollowing()
 * instead. Menus and titles are filled once, in the constructor, while refresh() runs on each
 * DrumsModel::changed and touches just the spinner and the message. New settings therefore need a
 * new row to show in the menus.
 */
#include "app/drums/views/DrummerFollowRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/drums/DrumsModel.h"
#include "app/drums/views/DrummerWidgets.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/MenuText.h"
#include "app/kit/PageAccent.h"
#include "app/kit/Stepper.h"
#include "app/kit/SymbolIcons.h"

namespace cadrillo {

DrummerFollowRow::DrummerFollowRow(DrumsModel& drums, SongNode song, InstrumentPart part,
                                   std::string pattern, const DrummerSettings& settings,
                                   QWidget* parent)
    : QWidget(parent),
      drums_(drums),
      song_(std::move(song)),
      part_(std::move(part)),
      pattern_(std::move(pattern)),
      settings_(settings) {
    // Resolves the followed id to a take of this song. current_ stays empty when nothing is
    // followed or the id matches no take, so a set current_ implies a set settings_.follow; the
    // bars controls rely on that when they dereference both.
    if (settings_.follow)
        for (const Take& take : song_.takes())
            if (take.id == settings_.follow->take) {
                current_ = take;
                break;
            }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    auto* label = new QLabel(QStringLiteral("Follow"));
    label->setFont(systemFont(12, QFont::DemiBold));
    Color::followTone(label, [label] { Color::setTextColor(label, Color::mutedInk()); });
    line->addWidget(label);

    // menuTitle() reads current_, so this has to come after the lookup above.
    takes_ = DrummerWidgets::menuButton(MenuText::asIs(menuTitle()));
    takes_->setToolTip(
        QStringLiteral("The kick plays the rhythm the take's bass plays most often"));
    auto* menu = new QMenu(takes_);
    QAction* off = menu->addAction(QStringLiteral("Off"));
    off->setCheckable(true);
    off->setChecked(!settings_.follow);
    connect(off, &QAction::triggered, this,
            [this] { drums_.bassFollow().stopFollowing(part_, song_, pattern_); });
    menu->addSeparator();
    menu->addSection(QStringLiteral("A take's bass"));
    const std::vector<Take> offered = DrumBassFollow::followableTakes(song_);
    for (const Take& take : offered) {
        QAction* item = menu->addAction(MenuText::asIs(take.title));
        item->setCheckable(true);
        item->setChecked(settings_.follow && settings_.follow->take == take.id);
        // The take is captured by value because the offered list dies with the constructor.
        // Picking a take passes no bars, so choosing the current one again drops its bar range.
        connect(item, &QAction::triggered, this, [this, take] { follow(take, std::nullopt); });
    }
    if (offered.empty())
        menu->addAction(QStringLiteral("Split a take to follow its bass"))->setEnabled(false);
    takes_->setMenu(menu);
    line->addWidget(takes_);

    // Without a resolved take, bars_ and again_ stay null, and so do the values of their
    // accessors. The lambdas below may dereference current_ because they exist only in this branch
    // and nothing resets it later.
    if (current_) {
        const auto& bars = settings_.follow->bars;
        bars_ = DrummerWidgets::menuButton(
            bars ? QStringLiteral("Bars %1–%2").arg(bars->first).arg(bars->last)
                 : QStringLiteral("Whole Take"));
        auto* barsMenu = new QMenu(bars_);
        connect(barsMenu->addAction(QStringLiteral("Whole Take")), &QAction::triggered, this,
                [this] { follow(*current_, std::nullopt); });
        connect(barsMenu->addAction(QStringLiteral("Bars…")), &QAction::triggered, this,
                &DrummerFollowRow::openBarsSheet);
        bars_->setMenu(barsMenu);
        line->addWidget(bars_);
        again_ = DrummerWidgets::plainButton(QStringLiteral("Follow Again"));
        again_->setIcon(SymbolIcons::icon("arrow.clockwise", 13, Color::ink()));
        again_->setToolTip(
            QStringLiteral("Listen to the bass again (after moving the take's bar 1, say)"));
        // Repeats the request with the stored bars, so a range of 3–6 stays 3–6 instead of
        // widening to the whole take.
        connect(again_, &QPushButton::clicked, this,
                [this] { follow(*current_, settings_.follow->bars); });
        line->addWidget(again_);
    }
    listening_ = new QWidget;
    auto* spinnerLine = new QHBoxLayout(listening_);
    spinnerLine->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new QProgressBar;
    // An equal minimum and maximum of 0 puts QProgressBar in its busy mode, with no percentage to
    // report.
    spinner->setRange(0, 0);
    spinner->setFixedSize(40, 8);
    spinner->setTextVisible(false);
    spinnerLine->addWidget(spinner);
    spinnerLine->addWidget(DrummerWidgets::caption(QStringLiteral("Listening to the bass…"), 12));
    line->addWidget(listening_);
    line->addStretch(1);
    column->addLayout(line);
    message_ = new QLabel;
    message_->setFont(Font::text(Font::label));
    Color::setTextColor(message_, Color::warning());
    column->addWidget(message_);
    connect(&drums_, &DrumsModel::changed, this, &DrummerFollowRow::refresh);
    // Sets the first visibility of the spinner and the message. It must come after both widgets
    // are created, since refresh() dereferences them unchecked.
    refresh();
}

QString DrummerFollowRow::menuTitle() const {
    // The order of the tests matters: with a follow set but no current_, the last line tells a
    // missing take apart from Off.
    if (!settings_.follow) return QStringLiteral("Off");
    if (current_) return QString::fromStdString(current_->title) + QStringLiteral("'s bass");
    return QStringLiteral("A deleted take (rhythm kept)");
}

void DrummerFollowRow::refresh() {
    // Looks for this part's id among those being listened to, so work on another part does not
    // start this spinner.
    listening_->setVisible(drums_.bassFollow().listening().contains(part_.id));
    const auto& text = drums_.bassFollow().followMessage();
    message_->setVisible(text.has_value());
    message_->setText(text.value_or(QString()));
}

void DrummerFollowRow::follow(const Take& take, std::optional<DrummerFollow::Bars> bars) {
    drums_.bassFollow().followBass(part_, song_, pattern_, take, bars);
}

void DrummerFollowRow::openBarsSheet() {
    // The method is public and can be called with no followed take; settings_.follow could then be
    // empty and the next line would dereference nothing.
    if (!current_) return;
    const auto& bars = settings_.follow->bars;
    // Caps stored bars at the steppers' upper limit, so 1200 opens as 999. With no stored range
    // the sheet proposes bars 1 to 8. Both members are set afresh on each opening, which discards
    // edits from a cancelled sheet.
    fromBar_ = bars ? std::min<std::int64_t>(bars->first, 999) : 1;
    toBar_ = bars ? std::min<std::int64_t>(bars->last, 999) : 8;
    // A sheet that is still around is scheduled for deletion before its pointer is replaced. After
    // a normal close WA_DeleteOnClose destroys the dialog and the QPointer turns null by itself.
    if (sheet_) sheet_->deleteLater();
    sheet_ = new QDialog(this);
    sheet_->setWindowModality(Qt::WindowModal);
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    sheet_->setMinimumWidth(320);
    sheet_->setAutoFillBackground(true);
    QPalette ground = sheet_->palette();
    ground.setColor(QPalette::Window, Color::ground());
    sheet_->setPalette(ground);
    auto* column = new QVBoxLayout(sheet_);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* title = new QLabel(QStringLiteral("Follow which bars?"));
    title->setFont(Font::title(26));
    Color::setTextColor(title, Color::ink());
    column->addWidget(title);
    column->addWidget(DrummerWidgets::caption(
        QStringLiteral("Counted from the take's bar 1, as on the Bars & Beats sheet."), 12));
    from_ = new Stepper(static_cast<double>(fromBar_), 1, 999, 1, [](double v) {
        return QStringLiteral("From bar %1").arg(static_cast<qint64>(v));
    });
    to_ = new Stepper(static_cast<double>(toBar_), 1, 999, 1, [](double v) {
        return QStringLiteral("To bar %1").arg(static_cast<qint64>(v));
    });
    for (Stepper* stepper : {from_, to_}) {
        stepper->setFont(Font::text(Font::callout));
        column->addWidget(stepper);
    }
    connect(from_, &Stepper::valueChanged, this,
            [this](double v) { fromBar_ = static_cast<std::int64_t>(v); });
    connect(to_, &Stepper::valueChanged, this, [this](double v) {
        // The To stepper starts at the From bar.
        toBar_ = std::max(static_cast<std::int64_t>(v), fromBar_);
        // With From at 5, stepping To down to 4 stores 5 and writes 5 back to the stepper. If that
        // emits valueChanged again, the second pass finds the two equal and stops.
        if (toBar_ != static_cast<std::int64_t>(v)) to_->setValue(static_cast<double>(toBar_));
    });
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    auto* go = new QPushButton(QStringLiteral("Follow"));
    go->setDefault(true);
    go->setAutoDefault(true);
    go->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 6px; "
                                     "padding: 4px 14px; }")
                          .arg(PageAccent::of(this).name(), Color::ground().name()));
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(go);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, sheet_, &QDialog::reject);
    connect(go, &QPushButton::clicked, this, [this] {
        // Copies the take and the bars into locals before the sheet closes, so the request does
        // not depend on sheet state.
        const Take take = *current_;
        // Raising From does not move To, so the order is enforced once more here: From 10 with To
        // still at 8 sends bars 10–10.
        const DrummerFollow::Bars bars{fromBar_, std::max(toBar_, fromBar_)};
        sheet_->accept();
        follow(take, bars);
    });
    // open() returns at once, so the outcome arrives through the button connections above and not
    // as a return value.
    sheet_->open();
}

}  // namespace cadrillo
