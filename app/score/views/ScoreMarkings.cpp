/*
 * Makes one list of actions and lends it to a menu that may be emptied at any time. An action
 * doesn't remember an editor: when triggered it looks up the focused ScoreEditorFocus and runs its
 * command there, or does nothing when none is focused. Focus changes in the application switch the
 * whole list on or off, shortcuts included.
 */
#include "app/score/views/ScoreMarkings.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <functional>

#include "app/score/views/ScoreEditorFocus.h"
#include "app/score/views/ScoreMarkNames.h"

namespace cadrillo {

namespace {

QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The menu owns this object, which in turn owns the actions. Were the menu their parent,
// QMenu::clear would delete them and leave items_ dangling.
ScoreMarkings::ScoreMarkings(QMenu& menu) : QObject(&menu) {
    const auto item = [this](const QString& title, const QKeySequence& keys,
                             std::function<void(const ScoreEditorFocus&)> act) {
        auto* action = new QAction(title, this);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, [act = std::move(act)] {
            // Asked at the moment of the trigger, since the focus may have moved since the action
            // was made.
            if (const auto focus = ScoreEditorFocus::focused()) act(*focus);
        });
        items_.push_back(action);
    };
    const auto divider = [this] {
        auto* action = new QAction(this);
        action->setSeparator(true);
        items_.push_back(action);
    };
    const auto command = [](ScoreCommand run) {
        // The command is copied into the handler, which outlives the constructor.
        return [run](const ScoreEditorFocus& focus) { focus.run(run); };
    };

    // Menu order is the order of EnumNames' cases; the coded name is not shown.
    for (const auto& [dynamic, name] : EnumNames<Dynamic>::cases) {
        (void)name;
        QKeySequence keys;
        if (const auto key = dynamicKey(dynamic))
            keys = QKeySequence(QStringLiteral("Ctrl+Alt+") + *key);
        item(dynamicName(dynamic), keys, command(ScoreCommand::dynamic(dynamic)));
    }
    divider();
    item(QStringLiteral("Crescendo  <"), {}, command(ScoreCommand::hairpin(HairpinKind::cresc)));
    item(QStringLiteral("Diminuendo  >"), {}, command(ScoreCommand::hairpin(HairpinKind::dim)));
    divider();
    for (const auto& [articulation, name] : EnumNames<Articulation>::cases) {
        (void)name;
        // The local title hides the function of that name, hence the qualified call.
        QString title = qText(cadrillo::title(articulation));
        // The Shift key is only part of the title, as in "Staccato  ⇧S"; the action itself gets no
        // shortcut.
        if (const auto key = articulationKey(articulation))
            title += QStringLiteral("  \u21E7") + *key;
        item(title, {}, command(ScoreCommand::articulation(articulation)));
    }
    item(QStringLiteral("Slur  S"), {}, command(ScoreCommand::slur()));
    divider();
    item(QStringLiteral("Clear Markings"), {}, command(ScoreCommand::clearMarkings()));
    divider();
    const std::pair<ScoreTextKind, const char*> texts[] = {
        {ScoreTextKind::chord, "Ctrl+Shift+K"},
        {ScoreTextKind::lyric, "Ctrl+L"},
        {ScoreTextKind::rehearsal, "Ctrl+Shift+M"},
        {ScoreTextKind::tempo, "Ctrl+Alt+Shift+T"},
        {ScoreTextKind::staffText, "Ctrl+Shift+T"}};
    for (const auto& [kind, keys] : texts) {
        // A plain copy, because C++17 doesn't let a lambda capture a structured binding, and kind
        // refers into an array that ends with the constructor.
        const ScoreTextKind which = kind;
        item(qText(undoName(kind)), QKeySequence(QString::fromLatin1(keys)),
             [which](const ScoreEditorFocus& focus) { focus.text(which); });
    }
    divider();
    item(QStringLiteral("Fill Chord Symbols from the Song's Parts"), {},
         [](const ScoreEditorFocus& focus) { focus.fillChords(); });
    item(QStringLiteral("Fill Lyrics from the Song"), {},
         [](const ScoreEditorFocus& focus) { focus.fillLyrics(); });

    fill(menu);
    // The window's editor menus empty themselves before they open; put the items back.
    connect(&menu, &QMenu::aboutToShow, this, [this, &menu] {
        // Only an emptied menu is refilled, so one that kept its items is left as it is.
        if (menu.actions().isEmpty()) fill(menu);
    });
    connect(qApp, &QApplication::focusChanged, this, &ScoreMarkings::follow);
    // Sets the first state; focusChanged reports only later moves.
    follow();
}

void ScoreMarkings::fill(QMenu& menu) {
    for (QAction* action : items_)
        menu.addAction(action);
}

void ScoreMarkings::follow() {
    const bool focused = ScoreEditorFocus::focused().has_value();
    for (QAction* action : items_)
        action->setEnabled(focused);
}

}  // namespace cadrillo
