/*
 * A speaker button whose menu lists the audio outputs and stores the one picked. The list comes
 * from DeviceQuestions, first as last known and then as each answer arrives; the choice itself
 * lives in the user defaults, and a notice tells the rest of the app that it changed.
 */
#include "app/player/views/AirPlayButton.h"

#include <QActionGroup>
#include <QMenu>
#include <QPainter>

#include "app/audio/AudioNotices.h"
#include "app/kit/MenuText.h"
#include "app/kit/SymbolIcons.h"
#include "core/model/UserDefaults.h"
#include "platform/audio/AudioDevices.h"

namespace cadrillo {

AirPlayButton::AirPlayButton(UserDefaults& defaults, DeviceQuestions& questions, QWidget* parent)
    : QToolButton(parent),
      defaults_(defaults),
      questions_(questions),
      devices_(questions.lastKnown()),
      menu_(new QMenu(this)) {
    setFixedSize(static_cast<int>(side), static_cast<int>(side));
    setAutoRaise(true);
    setToolTip(QStringLiteral("Audio Output"));
    setAccessibleName(QStringLiteral("Audio Output"));
    setCursor(Qt::PointingHandCursor);
    setMenu(menu_);
    setPopupMode(QToolButton::InstantPopup);
    // Filled at once from the known list so the menu never waits for the answer, which then fills
    // it a second time.
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        fillMenu();
        askDevices();
    });
    // The symbol is brighter while the menu is open, so closing needs a repaint. update() only
    // queues it, and it runs once the menu is hidden.
    connect(menu_, &QMenu::aboutToHide, this, qOverload<>(&QWidget::update));
}

void AirPlayButton::showEvent(QShowEvent* event) {
    QToolButton::showEvent(event);
    askDevices();
}

void AirPlayButton::askDevices() {
    // Asked off the main thread: a busy sound server would hold the window.
    questions_.ask(this, [this](const AudioDeviceList& devices) {
        // Stored before fillMenu, which reads it; the signal comes last, when the menu already
        // shows the new list.
        devices_ = devices;
        fillMenu();
        emit devicesRead();
    });
}

void AirPlayButton::fillMenu() {
    menu_->clear();
    auto* group = new QActionGroup(menu_);
    // Read from the defaults on each fill, so the check mark follows the stored choice. Without a
    // match no entry is checked.
    const auto chosen = devices_.chosenOutput(defaults_.data(AudioOutputDevice::choiceKey));
    for (const AudioOutputDevice& device : devices_.outputs) {
        QAction* action = menu_->addAction(MenuText::asIs(device.name));
        action->setCheckable(true);
        action->setChecked(chosen && chosen->uid == device.uid);
        group->addAction(action);
        // The uid is copied because device refers into devices_, which the next answer replaces.
        connect(action, &QAction::triggered, this, [this, uid = device.uid] {
            defaults_.setData(AudioOutputDevice::choiceKey, uid);
            AudioNotices::postPlaybackOutputChanged();
        });
    }
}

void AirPlayButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool open = menu_->isVisible() || isDown();
    QColor color = Qt::white;
    if (!open) color.setAlphaF(0.55);
    const double size = 19;
    // The speaker the takes' output picker shows: the sound output, as Linux names it.
    const QPixmap symbol =
        SymbolIcons::symbol("speaker.wave.2.fill", size, color, devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - size) / 2, (height() - size) / 2), symbol);
}

}  // namespace cadrillo
