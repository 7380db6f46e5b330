/*
 * Holds the set of folded section keys in memory and writes the whole set to the settings at each
 * toggle, then signals the change. The settings are read once, when the instance is made; after
 * that the set in memory answers. Widgets find their key as a dynamic property on themselves or an
 * ancestor.
 */
#include "app/window/SectionCollapse.h"

#include <QWidget>

#include "app/base/SettingsDefaults.h"
#include "core/model/JSONValue.h"
#include "core/model/LibraryJSON.h"

namespace cadrillo {

namespace {

// A new install() destroys the previous instance and the connections made to it, so it has to come
// before the widgets that connect to shared().
std::unique_ptr<SectionCollapse>& instance() {
    static std::unique_ptr<SectionCollapse> shared;
    return shared;
}

const char* const keyProperty = "cadrilloCollapseKey";

// A stored value that is not an array of strings reads as nothing folded.
std::set<QString> readStored(const UserDefaults& defaults) {
    std::set<QString> keys;
    const auto stored = defaults.data(SectionCollapse::storageKey);
    if (!stored) return keys;
    try {
        const JSONValue value = JSONValue::parse(*stored);
        const auto* array = value.asArray();
        if (!array) return {};
        for (const JSONValue& item : *array) {
            const auto* text = item.asString();
            // One item of another type discards the strings already read too: ["a", 3] gives an
            // empty set.
            if (!text) return {};
            keys.insert(QString::fromStdString(*text));
        }
    } catch (const std::exception&) {
        return {};
    }
    return keys;
}

}  // namespace

SectionCollapse::SectionCollapse(UserDefaults& defaults)
    : defaults_(defaults), collapsed_(readStored(defaults)) {}

SectionCollapse& SectionCollapse::shared() {
    if (!instance()) {
        // The instance keeps a reference to its settings, so they are static here; those given to
        // install() must outlive it as well.
        static SettingsDefaults applicationSettings;
        instance().reset(new SectionCollapse(applicationSettings));
    }
    return *instance();
}

void SectionCollapse::install(UserDefaults& defaults) {
    instance().reset(new SectionCollapse(defaults));
}

void SectionCollapse::toggle(const QString& key) {
    // erase() returns 1 for a folded key, which is now open, and 0 for an open one, which is then
    // inserted.
    if (!collapsed_.erase(key)) collapsed_.insert(key);
    // std::set<QString> orders by UTF-16 code units, which differs from code point
    // order only above the basic plane; sort the UTF-8 texts to be exact.
    std::set<std::string> sorted;
    for (const QString& member : collapsed_)
        sorted.insert(member.toStdString());
    JSONValue::Array array;
    for (const std::string& member : sorted)
        array.emplace_back(member);
    defaults_.setData(storageKey,
                      LibraryJSONEncoder({.pretty = false}).encode(JSONValue(std::move(array))));
    // Sent last, so that slots asking isCollapsed() get the new state.
    emit collapsedChanged();
}

namespace CollapseKey {

void set(QWidget* widget, const QString& key) {
    widget->setProperty(keyProperty, key);
}

std::optional<QString> of(const QWidget* widget) {
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        const QVariant key = at->property(keyProperty);
        // An empty string is still a valid property, so it counts as a key and ends the walk.
        if (key.isValid()) return key.toString();
    }
    return std::nullopt;
}

}  // namespace CollapseKey

}  // namespace cadrillo
