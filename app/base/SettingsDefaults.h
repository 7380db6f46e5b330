#pragma once

// The user's settings in the application's QSettings file, under the keys as written.
// Safe to use from several threads.

#include <QSettings>

#include <memory>
#include <mutex>

#include "core/model/UserDefaults.h"

namespace cadrillo {

class SettingsDefaults : public UserDefaults {
  public:
    // The application's own settings file (organisation and application names).
    SettingsDefaults();
    // An INI settings file of its own at that path.
    explicit SettingsDefaults(const QString& file);

    std::optional<std::string> data(std::string_view key) const override;
    void setData(std::string_view key, std::string_view bytes) override;
    void remove(std::string_view key) override;

  private:
    mutable std::mutex mutex_;
    std::unique_ptr<QSettings> settings_;
};

}  // namespace cadrillo
