/*
 * Keeps the stored choice, the devices last read and the help text in step. The constructor fills
 * them from the defaults and the last known answer, so the picker is usable at once; showing it
 * asks anew, and the answer replaces the devices and rewrites the help. The menu is built from the
 * same members each time it opens, and picking an entry runs choose, which stores the choice and
 * then announces it.
 */
#include "app/audio/views/OutputPicker.h"

#include <QMenu>

#include <utility>

#include "app/audio/AudioNotices.h"
#include "app/kit/Color.h"
#include "app/kit/DarkScheme.h"
#include "app/kit/MenuText.h"
#include "app/kit/SymbolIcons.h"
#include "core/model/UserDefaults.h"

namespace cadrillo {

OutputPicker::OutputPicker(UserDefaults& defaults, DeviceQuestions& questions, QWidget* parent)
    : QToolButton(parent), defaults_(defaults), questions_(questions), menu_(new QMenu(this)) {
    setObjectName("outputPicker");
    setAutoRaise(true);
    setText("Output");
    setIcon(SymbolIcons::icon("speaker.wave.2.fill", 14, Color::mutedInk()));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setPopupMode(QToolButton::InstantPopup);
    hideMenuIndicator(this);
    // Only the device's uid is stored, so a choice outlives the device being unplugged.
    choice_ = defaults_.data(AudioOutputDevice::choiceKey);
    setMenu(menu_);
    connect(menu_, &QMenu::aboutToShow, this, &OutputPicker::fillMenu);
    // What was last read stands until this picker's own question is answered.
    devices_ = questions_.lastKnown().outputs;
    defaultDevice_ = questions_.lastKnown().defaultOutput;
    refreshHelp();
}

// A uid not among the devices gives the missing text, not the default one: with "b" chosen and
// only "a" present, the choice stays "b" and the help says it isn't plugged in.
QString OutputPicker::description(const std::optional<std::string>& choice,
                                  const std::vector<AudioOutputDevice>& devices) {
    if (!choice) return defaultDescription;
    for (const AudioOutputDevice& device : devices)
        if (device.uid == *choice) return QString::fromStdString(device.name);
    return missingDescription;
}

void OutputPicker::showEvent(QShowEvent* event) {
    QToolButton::showEvent(event);
    // Asked off the main thread: a busy sound server would hold the window.
    questions_.ask(this, [this](const AudioDeviceList& devices) {
        devices_ = devices.outputs;
        defaultDevice_ = devices.defaultOutput;
        refreshHelp();
        emit devicesRead();
    });
}

void OutputPicker::refreshHelp() {
    setToolTip("Play through: " + description(choice_, devices_));
}

void OutputPicker::fillMenu() {
    menu_->clear();
    const QIcon tick = SymbolIcons::icon("checkmark", 12, Color::ink());
    QString systemTitle = "System Default";
    // As last read: the menu never asks the sound system itself.
    if (defaultDevice_) systemTitle += " (" + QString::fromStdString(defaultDevice_->name) + ")";
    QAction* system =
        menu_->addAction(MenuText::asIs(systemTitle), this, [this] { choose(std::nullopt); });
    // When the chosen device is absent no entry is ticked, and only the help tells of it.
    if (!choice_) system->setIcon(tick);
    menu_->addSeparator();
    for (const AudioOutputDevice& device : devices_) {
        // The device is captured by value, as an answer arriving while the menu is open replaces
        // devices_.
        QAction* item =
            menu_->addAction(MenuText::asIs(device.name), this, [this, device] { choose(device); });
        if (choice_ == device.uid) item->setIcon(tick);
    }
}

void OutputPicker::choose(std::optional<AudioOutputDevice> device) {
    if (device) {
        choice_ = device->uid;
        defaults_.setData(AudioOutputDevice::choiceKey, device->uid);
    } else {
        choice_.reset();
        // Removed rather than stored empty, because a missing key is what reads back as the system
        // default.
        defaults_.remove(AudioOutputDevice::choiceKey);
    }
    refreshHelp();
    // Sent last, so whoever reads the stored choice on this notice finds the new one.
    AudioNotices::postPlaybackOutputChanged();
}

}  // namespace cadrillo
