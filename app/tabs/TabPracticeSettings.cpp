/*
 * Keeps the practice speed, count-in and loop in memory and writes the first two to the user
 * defaults as text. The constructor reads them back through the tabs model, whose own model
 * reference must be set by then; the loop is not stored and starts from its default. Setters
 * update the field before they emit, so listeners read the new value.
 */
#include "app/tabs/TabPracticeSettings.h"

#include <exception>
#include <optional>
#include <string>

#include "app/library/AppModel.h"
#include "app/tabs/TabsModel.h"

namespace cadrillo {

namespace {

std::optional<int> storedInteger(const UserDefaults& defaults, std::string_view key) {
    const auto bytes = defaults.data(key);
    if (!bytes || bytes->empty()) return std::nullopt;
    std::size_t used = 0;
    try {
        const int value = std::stoi(*bytes, &used);
        // The whole text must be the number: for 80% stoi uses 2 of 3 characters, so the result is
        // none. Text without a number or out of range throws and ends the same way.
        if (used == bytes->size()) return value;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace

TabPracticeSettings::TabPracticeSettings(TabsModel& tabs)
    : tabs_(tabs),
      speed_(storedSpeed(tabs.model().defaults())),
      countIn_(storedCountIn(tabs.model().defaults())) {}

int TabPracticeSettings::storedSpeed(const UserDefaults& defaults) {
    return storedInteger(defaults, speedKey).value_or(100);
}

bool TabPracticeSettings::storedCountIn(const UserDefaults& defaults) {
    return defaults.data(countInKey) == std::optional<std::string>("true");
}

void TabPracticeSettings::setSpeed(int speed) {
    speed_ = speed;
    tabs_.model().defaults().setData(speedKey, std::to_string(speed));
    emit tabs_.changed();
}

void TabPracticeSettings::setCountIn(bool on) {
    countIn_ = on;
    tabs_.model().defaults().setData(countInKey, on ? "true" : "false");
    emit tabs_.changed();
}

void TabPracticeSettings::setPracticeLoop(TabLoop loop) {
    if (loop == practiceLoop_) return;
    practiceLoop_ = loop;
    emit tabs_.changed();
}

}  // namespace cadrillo
