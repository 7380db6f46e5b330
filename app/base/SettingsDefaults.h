#pragma once

// The user's settings in the application's QSettings file, under the keys as written.
// Safe to use from several threads. A change is seen at once by every instance on the same
// file; the file itself is written on a thread of its own, changes made meanwhile together,
// so no caller waits for the disk; what is left is written before the file's last instance
// goes.

#include <QString>

class QSettings;

#include <functional>
#include <memory>

#include "core/model/UserDefaults.h"

namespace cadrillo {

class SettingsDefaults : public UserDefaults {
  public:
    // The application's own settings file (organisation and application names).
    SettingsDefaults();
    // An INI settings file of its own at that path.
    explicit SettingsDefaults(const QString& file);
    ~SettingsDefaults() override;

    std::optional<std::string> data(std::string_view key) const override;
    void setData(std::string_view key, std::string_view bytes) override;
    void remove(std::string_view key) override;

    // Waits until every change made so far to this file, through any instance, is on disk.
    void flush();
    // The same for every settings file in use: what a quit waits for.
    static void flushAll();

    // For tests: called on the writing thread before each write of a file, which it may
    // hold; none restores the plain writing.
    static void setWriteGate(std::function<void()> gate);

    // One file's values and its writer, shared by the instances on that file.
    class Store;

  private:
    static std::shared_ptr<Store> storeFor(const QSettings& stored);

    std::shared_ptr<Store> store_;
};

}  // namespace cadrillo
