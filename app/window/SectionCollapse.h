#pragma once

// Which sections of the library pages are folded, for the whole application, kept
// across launches under "collapsedSections" as a sorted array of the keys.

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <set>
#include <string_view>

namespace cadrillo {

class UserDefaults;

class SectionCollapse : public QObject {
    Q_OBJECT

  public:
    static constexpr std::string_view storageKey = "collapsedSections";

    // Made on first use over the application's settings, unless install() came first.
    static SectionCollapse& shared();
    // Makes the shared instance anew over these settings (the application at start, and
    // tests); it reads what they hold.
    static void install(UserDefaults& defaults);

    const std::set<QString>& collapsed() const { return collapsed_; }
    bool isCollapsed(const QString& key) const { return collapsed_.contains(key); }
    // Folds an open section or opens a folded one, and stores the whole set.
    void toggle(const QString& key);

  signals:
    void collapsedChanged();

  private:
    explicit SectionCollapse(UserDefaults& defaults);

    UserDefaults& defaults_;
    std::set<QString> collapsed_;
};

// The collapse key handed down the widget tree, as the page tone and the accent are:
// a section header or body reads the key set on it or on its nearest ancestor.
namespace CollapseKey {

void set(QWidget* widget, const QString& key);
std::optional<QString> of(const QWidget* widget);

}  // namespace CollapseKey

}  // namespace cadrillo
