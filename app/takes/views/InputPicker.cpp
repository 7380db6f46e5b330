/*
 * Turns the rows of InputPickerModel into a drop-down menu and passes the user's pick back. Device
 * lists come in through showDevices, first the one last known and then the answer to a question
 * asked when the widget is shown, and each refreshes the model, the menu and the tooltip. A pick
 * goes through choose, which updates the model before the tooltip and the owner's callback look at
 * it.
 */
#include "app/takes/views/InputPicker.h"

#include <QMenu>
#include <QShowEvent>

#include <utility>

#include "app/kit/Color.h"
#include "app/kit/DarkScheme.h"
#include "app/kit/MenuText.h"
#include "app/kit/SymbolIcons.h"

namespace cadrillo {

InputPicker::InputPicker(UserDefaults& defaults, DeviceQuestions& devices,
                         std::function<void()> changed, QWidget* parent)
    : QToolButton(parent),
      model_(defaults),
      devices_(devices),
      changed_(std::move(changed)),
      menu_(new QMenu(this)) {
    setText(QString::fromUtf8(InputPickerModel::label));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setPopupMode(QToolButton::InstantPopup);
    setMenu(menu_);
    setAutoRaise(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // No indicator arrow: the microphone says it is a menu.
    hideMenuIndicator(this);
    Color::followTone(this, [this] {
        setIcon(SymbolIcons::icon(InputPickerModel::symbol, 14, Color::ink()));
        Color::setTextColor(this, Color::ink());
    });
    // choose leaves the menu as it is, so the check mark moves to the new choice only through this
    // refill before the next opening.
    connect(menu_, &QMenu::aboutToShow, this, &InputPicker::fillMenu);
    // What was last read stands until this picker's own question is answered.
    showDevices(devices_.lastKnown());
}

void InputPicker::setBordered(bool bordered) {
    setAutoRaise(!bordered);
}

void InputPicker::showEvent(QShowEvent* event) {
    QToolButton::showEvent(event);
    // Spontaneous show events come from the window system, such as a minimised window being
    // restored; those don't ask for the devices again.
    if (event->spontaneous()) return;
    // Asked off the main thread: a busy sound server would hold the window.
    devices_.ask(this, [this](const AudioDeviceList& devices) {
        showDevices(devices);
        emit devicesRead();
    });
}

void InputPicker::showDevices(const AudioDeviceList& devices) {
    model_.setDevices({devices.inputs, devices.defaultInput});
    fillMenu();
    showChoice();
}

void InputPicker::fillMenu() {
    menu_->clear();
    const QIcon check = SymbolIcons::icon("checkmark", 14, Color::ink());
    const auto add = [&](QMenu* into, const InputPickerModel::Row& row) {
        QAction* action = into->addAction(MenuText::asIs(row.title));
        if (row.checked) action->setIcon(check);
        // Copied because the action may fire long after the list of rows is gone. Every row that
        // gets here needs a choice to dereference; dividers and rows with options are sorted out
        // below.
        const RecordingInput input = *row.choice;
        connect(action, &QAction::triggered, this, [this, input] { choose(input); });
    };
    for (const InputPickerModel::Row& row : model_.rows()) {
        if (row.isDivider()) {
            menu_->addSeparator();
        } else if (row.options.empty()) {
            add(menu_, row);
        } else {
            QMenu* submenu = menu_->addMenu(MenuText::asIs(row.title));
            if (row.checked) submenu->menuAction()->setIcon(check);
            for (const InputPickerModel::Row& option : row.options)
                add(submenu, option);
        }
    }
}

void InputPicker::choose(const RecordingInput& input) {
    model_.choose(input);
    showChoice();
    // The callback may be empty, as it is in RecordingControls, and calling an empty std::function
    // throws.
    if (changed_) changed_();
}

void InputPicker::showChoice() {
    setToolTip(model_.help());
}

}  // namespace cadrillo
