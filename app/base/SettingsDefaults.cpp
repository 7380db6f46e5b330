#include "app/base/SettingsDefaults.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace cadrillo {

namespace {

QString keyText(std::string_view key) {
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

}  // namespace

SettingsDefaults::SettingsDefaults() : settings_(std::make_unique<QSettings>()) {}

SettingsDefaults::SettingsDefaults(const QString& file)
    : settings_(std::make_unique<QSettings>(file, QSettings::IniFormat)) {}

std::optional<std::string> SettingsDefaults::data(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const QVariant value = settings_->value(keyText(key));
    if (!value.isValid()) return std::nullopt;
    const QByteArray bytes = value.toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void SettingsDefaults::setData(std::string_view key, std::string_view bytes) {
    std::lock_guard lock(mutex_);
    settings_->setValue(keyText(key),
                        QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    settings_->sync();
}

void SettingsDefaults::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    settings_->remove(keyText(key));
    settings_->sync();
}

}  // namespace cadrillo
