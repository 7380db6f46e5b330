/*
 * Keeps the recording input the user chose beside the latest list of devices, and derives the
 * menu's rows and texts from the two. The choice is loaded at construction and changes only
 * through choose, which also saves it; setDevices replaces the list without touching the choice. A
 * chosen device that is unplugged therefore stays chosen, and rows and summary work out afresh on
 * each call what that means.
 */
#include "app/takes/InputPickerModel.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace cadrillo {

InputPickerModel::InputPickerModel(UserDefaults& defaults)
    : defaults_(defaults),
      choice_(RecordingInputChoice::saved(defaults).value_or(RecordingInput{})) {}

InputPickerModel::Devices InputPickerModel::readDevices() {
    auto devices = AudioDeviceList::read();
    return {std::move(devices.inputs), std::move(devices.defaultInput)};
}

void InputPickerModel::setDevices(Devices devices) {
    devices_ = std::move(devices.all);
    // The default counts only as the list shows it.
    defaultDevice_.reset();
    // The entry kept is the list's own, matched by uid. A default missing from the list leaves
    // none, and the title then names no device.
    if (devices.systemDefault)
        for (const AudioInputDevice& device : devices_)
            if (device.uid == devices.systemDefault->uid) defaultDevice_ = device;
}

QString InputPickerModel::defaultTitle() const {
    QString title = QStringLiteral("System Default");
    if (defaultDevice_)
        title += QStringLiteral(" (") + QString::fromStdString(defaultDevice_->name) +
                 QStringLiteral(")");
    return title;
}

std::vector<InputPickerModel::Row> InputPickerModel::rows() const {
    std::vector<Row> rows;
    // Checked when the choice names no device; picking it stores an empty input.
    rows.push_back({defaultTitle(), !choice_.deviceUID, RecordingInput{}, {}});
    rows.push_back({});
    for (const AudioInputDevice& device : devices_) {
        // An empty deviceUID equals no uid, so with the default chosen no device row is checked.
        const bool chosen = choice_.deviceUID == device.uid;
        const QString name = QString::fromStdString(device.name);
        const auto options = RecordingInput::channelOptions(device.channelCount);
        // With a single option there is nothing to open a submenu for, so the row itself makes the
        // choice. Its checkmark goes by device alone, whatever channels were saved.
        if (options.size() == 1) {
            rows.push_back(
                {name, chosen, RecordingInput{device.uid, options.front().channels}, {}});
            continue;
        }
        // It has no choice of its own, only options. It is checked for the chosen device even when
        // the saved channels match none of them.
        Row submenu{name, chosen, std::nullopt, {}};
        for (const auto& option : options)
            submenu.options.push_back({QString::fromStdString(option.name),
                                       chosen && choice_.channels == option.channels,
                                       RecordingInput{device.uid, option.channels},
                                       {}});
        // A device without input channels is never listed; an empty submenu is no divider.
        if (!submenu.options.empty()) rows.push_back(std::move(submenu));
    }
    return rows;
}

QString InputPickerModel::summary() const {
    if (!choice_.deviceUID)
        return QStringLiteral("the computer's default input (Settings › Sound)");
    const auto device = std::ranges::find(devices_, *choice_.deviceUID, &AudioInputDevice::uid);
    // In this case rows() puts a checkmark nowhere, not even on the default.
    if (device == devices_.end())
        return QStringLiteral("an input that isn't plugged in (using the default)");
    QString text = QString::fromStdString(device->name);
    if (choice_.channels) {
        QStringList numbers;
        // Channels are stored from 0 and shown from 1: channels 0 and 1 read ", input 1+2".
        for (const auto channel : *choice_.channels)
            numbers << QString::number(channel + 1);
        text += QStringLiteral(", input ") + numbers.join(QLatin1Char('+'));
    }
    return text;
}

QString InputPickerModel::help() const {
    return QStringLiteral("Record from: ") + summary();
}

void InputPickerModel::choose(const RecordingInput& input) {
    choice_ = input;
    RecordingInputChoice::save(defaults_, input);
}

}  // namespace cadrillo
