/*
 * Builds the score view's header controls and carries values between them and the part's stored
 * settings. Each menu is refilled just before it opens, so its ticks match the settings of that
 * moment. A chosen item reads the settings again, changes one field and stores the whole. The
 * handlers leave the labels alone; refresh is what brings the buttons in line with the stored
 * state.
 */
#include "app/score/views/ScoreSettingsBar.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

#include "app/kit/BundledFonts.h"
#include "app/kit/FlowRow.h"
#include "app/kit/SymbolIcons.h"
#include "app/parts/PartScores.h"
#include "app/parts/PartsModel.h"
#include "app/score/views/ScoreView.h"
#include "app/score/views/ScoreZoom.h"
#include "core/score/ScoreInstrument.h"

namespace cadrillo {

namespace {

// A string_view need not end in a zero byte, so its length is passed along.
QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Makes a text button whose menu opens on a plain click. The menu starts empty, belongs to the
// button and is deleted with it. Without a focus policy, a click leaves the keyboard focus where
// it was.
QToolButton* picker(const QString& title, const QString& help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(title);
    button->setToolTip(help);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMenu(new QMenu(button));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The button shows no text, so the help also serves as its accessible name. The icon takes its
// colour from the parent's palette once, at creation.
QToolButton* symbolButton(std::string_view symbol, const QString& help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(SymbolIcons::icon(symbol, 16, parent->palette().color(QPalette::ButtonText)));
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// setChecked does not emit triggered, so ticking an item while the menu is filled stores nothing.
// The menu owns the action.
QAction* choice(QMenu& menu, const QString& text, bool checked) {
    QAction* action = menu.addAction(text);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

}  // namespace

// accessory and trailingAccessory may be null and are then left out. exportMenu is added without a
// check, so it has to be a real widget.
ScoreSettingsBar::ScoreSettingsBar(ScoreView& view, QWidget* accessory, QWidget* exportMenu,
                                   QWidget* trailingAccessory)
    : QWidget(&view), view_(view) {
    setFont(Font::text(Font::body));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // The controls before the spacer wrap onto further rows where the width runs out, so a
    // narrow window shows every picker whole.
    auto* controls = new QWidget(this);
    auto* flow = new FlowRow(10, controls);
    if (accessory) flow->addWidget(accessory);
    detail_ = picker(QStringLiteral("Detail"),
                     QStringLiteral("How much rhythmic detail to show. Easy reads a recording on "
                                    "the simplest rhythm that fits; what you hear never changes."),
                     this);
    clef_ = picker(QStringLiteral("Clef"), QString(), this);
    instrument_ = picker(QStringLiteral("Instrument"),
                         QStringLiteral("The instrument this part is written for: its clef, and "
                                        "the key and notes its players read"),
                         this);
    // aboutToShow comes before the menu is displayed, so filling it here is early enough for the
    // items to appear at this opening.
    connect(detail_->menu(), &QMenu::aboutToShow, this, [this] { fillDetail(*detail_->menu()); });
    connect(clef_->menu(), &QMenu::aboutToShow, this, [this] { fillClef(*clef_->menu()); });
    connect(instrument_->menu(), &QMenu::aboutToShow, this,
            [this] { fillInstrument(*instrument_->menu()); });

    concertPitch_ = new QToolButton(this);
    concertPitch_->setText(QStringLiteral("Concert Pitch"));
    concertPitch_->setCheckable(true);
    concertPitch_->setFocusPolicy(Qt::NoFocus);
    concertPitch_->setToolTip(
        QStringLiteral("Show transposing parts (trumpet, clarinet, sax, "
                       "horn…) as they sound instead of as their players "
                       "read them"));
    // clicked, not toggled: refresh calls setChecked, which emits toggled, and listening to that
    // would write the value straight back to the view.
    connect(concertPitch_, &QToolButton::clicked, this,
            [this](bool on) { view_.setConcertPitch(on); });

    smaller_ = symbolButton("minus.magnifyingglass", QStringLiteral("Smaller"), this);
    bigger_ = symbolButton("plus.magnifyingglass", QStringLiteral("Bigger"), this);
    // The step starts from the view's zoom at the time of the click, so a zoom changed elsewhere
    // is taken into account.
    connect(smaller_, &QToolButton::clicked, this,
            [this] { view_.setZoom(ScoreZoom::smaller(view_.zoom())); });
    connect(bigger_, &QToolButton::clicked, this,
            [this] { view_.setZoom(ScoreZoom::bigger(view_.zoom())); });

    // The order of this list is the order on screen. The casts give the braced list a single
    // element type, which the loop needs.
    for (QWidget* control :
         {static_cast<QWidget*>(detail_), static_cast<QWidget*>(clef_),
          static_cast<QWidget*>(instrument_), static_cast<QWidget*>(concertPitch_), exportMenu})
        flow->addWidget(control);
    // The stretch gives the wrapping controls all the spare width and pushes the zoom buttons to
    // the right edge; aligned to the top, those stay level with the first line when the controls
    // wrap.
    row->addWidget(controls, 1);
    row->addWidget(smaller_, 0, Qt::AlignTop);
    row->addWidget(bigger_, 0, Qt::AlignTop);
    if (trailingAccessory) row->addWidget(trailingAccessory, 0, Qt::AlignTop);
}

void ScoreSettingsBar::refresh() {
    PartScores& scores = view_.parts().scores();
    const ScoreSettings settings = scores.scoreSettings(view_.part(), view_.song());
    detail_->setText(qText(label(settings.detail)));
    clef_->setText(settings.clef ? qText(label(*settings.clef)) : automaticClef(settings));
    // Stays empty when the part has no stored instrument, and the button then names the one
    // derived from the sound.
    std::optional<ScoreInstrument> chosen;
    if (settings.instrument) chosen = ScoreInstrument::withID(*settings.instrument);
    instrument_->setText(chosen ? qText(chosen->name) : fromTheSound());
    concertPitch_->setChecked(view_.concertPitch());
}

// Clears the clef in a copy and asks for the clef that results, so the label names what Automatic
// would give even while another clef is chosen. The other settings stay in the copy and can still
// affect the answer.
QString ScoreSettingsBar::automaticClef(const ScoreSettings& settings) const {
    ScoreSettings automatic = settings;
    automatic.clef.reset();
    const ScoreClef found = view_.parts().scores().scoreClef(automatic, view_.part(), view_.song());
    return QStringLiteral("Automatic (") + qText(label(found)) + QLatin1Char(')');
}

// Names the instrument that belongs to the part's preset, or concert pitch when the preset has
// none.
QString ScoreSettingsBar::fromTheSound() const {
    const auto own = ScoreInstrument::forPreset(view_.part().preset());
    return QStringLiteral("From the sound (") +
           (own ? qText(own->name) : QStringLiteral("concert pitch")) + QLatin1Char(')');
}

void ScoreSettingsBar::fillDetail(QMenu& menu) {
    // Clearing deletes the menu's old actions and their connections with them, so repeated
    // openings do not pile up items or handlers.
    menu.clear();
    PartScores& scores = view_.parts().scores();
    const ScoreSettings settings = scores.scoreSettings(view_.part(), view_.song());
    for (const auto& [detail, name] : EnumNames<ScoreDetail>::cases) {
        // The handler runs long after the loop has ended, so it captures its own copy of the
        // value.
        const ScoreDetail value = detail;
        connect(choice(menu, qText(label(value)), settings.detail == value), &QAction::triggered,
                this, [this, value] {
                    PartScores& store = view_.parts().scores();
                    // Read again at the click, because the whole settings object is stored: a copy
                    // from the menu's opening would undo any change made since.
                    ScoreSettings changed = store.scoreSettings(view_.part(), view_.song());
                    changed.detail = value;
                    store.updateScoreSettings(changed, view_.part().id, view_.song().id());
                });
    }
}

void ScoreSettingsBar::fillClef(QMenu& menu) {
    menu.clear();
    PartScores& scores = view_.parts().scores();
    const ScoreSettings settings = scores.scoreSettings(view_.part(), view_.song());
    // The actions capture this lambda by value, since the local one is gone by the time an item is
    // clicked. An empty clef stores the automatic choice.
    const auto store = [this](std::optional<ScoreClef> clef) {
        PartScores& scoresNow = view_.parts().scores();
        ScoreSettings changed = scoresNow.scoreSettings(view_.part(), view_.song());
        changed.clef = clef;
        scoresNow.updateScoreSettings(changed, view_.part().id, view_.song().id());
    };
    connect(choice(menu, automaticClef(settings), !settings.clef), &QAction::triggered, this,
            [store] { store(std::nullopt); });
    menu.addSeparator();
    // An empty optional equals no clef, so while Automatic is ticked none of these is. A stored
    // clef outside pitchedCases leaves every item unticked.
    for (const ScoreClef clef : ScoreClefs::pitchedCases())
        connect(choice(menu, qText(label(clef)), settings.clef == clef), &QAction::triggered, this,
                [store, clef] { store(clef); });
}

void ScoreSettingsBar::fillInstrument(QMenu& menu) {
    menu.clear();
    PartScores& scores = view_.parts().scores();
    const ScoreSettings settings = scores.scoreSettings(view_.part(), view_.song());
    const auto store = [this](std::optional<std::string> id) {
        PartScores& scoresNow = view_.parts().scores();
        ScoreSettings changed = scoresNow.scoreSettings(view_.part(), view_.song());
        changed.instrument = std::move(id);
        scoresNow.updateScoreSettings(changed, view_.part().id, view_.song().id());
    };
    connect(choice(menu, fromTheSound(), !settings.instrument), &QAction::triggered, this,
            [store] { store(std::nullopt); });
    // The order here is the order of the menu's sections. An instrument whose family is not listed
    // would not be offered.
    const std::pair<InstrumentFamily, const char*> sections[] = {
        {InstrumentFamily::brass, "Brass"},
        {InstrumentFamily::woodwinds, "Woodwinds"},
        {InstrumentFamily::mallets, "Mallets & Timpani"},
        {InstrumentFamily::strings, "Strings & Voices"}};
    for (const auto& [family, header] : sections) {
        menu.addSection(QString::fromUtf8(header));
        // Goes through the full list once per family, so instruments keep their list order inside
        // each section.
        for (const ScoreInstrument& instrument : ScoreInstrument::all()) {
            if (instrument.family != family) continue;
            // The handler needs a string of its own, which is also what the settings store; the
            // displayed name is never used as a key.
            const std::string id = instrument.id;
            connect(choice(menu, qText(instrument.name), settings.instrument == id),
                    &QAction::triggered, this, [store, id] { store(id); });
        }
    }
}

}  // namespace cadrillo
