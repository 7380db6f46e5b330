/*
 * Keeps a copy of the song and fills the button and its menu from that copy in rebuild, which runs
 * at construction and whenever setSong brings a song that differs. A menu choice goes through
 * choose to the page's model and leaves the copy alone, so the button's text changes only when
 * setSong delivers the updated song.
 */
#include "app/song/views/CurrentTakePicker.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "app/kit/Color.h"
#include "app/kit/DarkScheme.h"
#include "app/kit/MenuText.h"

namespace cadrillo {

CurrentTakePicker::CurrentTakePicker(SongPageModel& page, QWidget* parent)
    : QWidget(parent),
      page_(page),
      song_(page.song()),
      button_(new QToolButton(this)),
      menu_(new QMenu(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* caption = new QLabel(QStringLiteral("Current take"), this);
    QFont captionFont = caption->font();
    captionFont.setPointSizeF(13);
    caption->setFont(captionFont);
    Color::followTone(caption, [caption] { Color::setTextColor(caption, Color::mutedInk()); });
    button_->setPopupMode(QToolButton::InstantPopup);
    button_->setAutoRaise(true);
    button_->setMenu(menu_);
    button_->setToolTip(
        QStringLiteral("The take that's the most complete version of the song right now"));
    hideMenuIndicator(button_);
    Color::followTone(button_, [this] { Color::setTextColor(button_, Color::ink()); });
    layout->addWidget(caption);
    layout->addWidget(button_);
    layout->addStretch(1);
    // Its line stays while the song has no take: the first take filed shows it in place
    // rather than pushing the page's cards down under the pointer.
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    rebuild();
}

void CurrentTakePicker::setSong(const SongNode& song) {
    // An equal song leaves the menu as it is, so its actions are not thrown away and made again
    // for nothing.
    if (song == song_) return;
    song_ = song;
    rebuild();
}

void CurrentTakePicker::rebuild() {
    const auto takes = song_.takes();
    setVisible(!takes.empty());
    const auto current = song_.currentTake();
    button_->setText((current ? MenuText::asIs(label(*current)) : QStringLiteral("None")) +
                     QStringLiteral("  \u2195"));
    menu_->clear();
    auto* group = new QActionGroup(menu_);
    auto add = [&](const QString& text, std::optional<UUID> id) {
        QAction* action = menu_->addAction(MenuText::asIs(text));
        action->setCheckable(true);
        // Without a current take only the "None" entry, whose id is empty, is checked; otherwise
        // it is the take with the matching id.
        action->setChecked(current ? id == current->id : !id);
        group->addAction(action);
        // The id is captured by value because the list of takes is gone by the time the action
        // fires.
        connect(action, &QAction::triggered, this, [this, id] { choose(id); });
    };
    add(QStringLiteral("None"), std::nullopt);
    for (const Take& take : takes)
        add(label(take), take.id);
}

void CurrentTakePicker::choose(const std::optional<UUID>& takeID) {
    SongHeaderModel(page_).chooseCurrentTake(takeID);
}

}  // namespace cadrillo
