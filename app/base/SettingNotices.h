#pragma once

// Word that a setting was written, so the views that show it change at once and not
// only when they are next made. One per process, on the main thread.

#include <QObject>
#include <QString>

#include <string_view>

namespace cadrillo {

class SettingNotices : public QObject {
    Q_OBJECT

  public:
    static SettingNotices& shared();

    void post(std::string_view key);

  signals:
    void changed(const QString& key);

  private:
    SettingNotices() = default;
};

}  // namespace cadrillo
