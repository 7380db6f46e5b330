#include "app/base/SettingsDefaults.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace cadrillo {

namespace {

QString keyText(std::string_view key) {
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

std::mutex& gateMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::function<void()>& gate() {
    static auto* gate = new std::function<void()>;
    return *gate;
}

}  // namespace

// One file's settings, shared by every instance on it: the values as last set, and the
// changes the writer has yet to put on disk.
class SettingsDefaults::Store {
  public:
    Store(QString file, QSettings::Format format, const QSettings& stored)
        : file_(std::move(file)), format_(format) {
        for (const QString& key : stored.allKeys()) {
            const QByteArray bytes = stored.value(key).toByteArray();
            values_.emplace(key.toStdString(),
                            std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        }
        writer_ = std::thread([this] { write(); });
    }

    ~Store() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        writer_.join();
    }

    std::optional<std::string> data(std::string_view key) const {
        const std::lock_guard lock(mutex_);
        const auto found = values_.find(key);
        if (found == values_.end()) return std::nullopt;
        return found->second;
    }

    void set(std::string_view key, std::optional<std::string> bytes) {
        {
            const std::lock_guard lock(mutex_);
            std::string name(key);
            if (bytes)
                values_.insert_or_assign(name, *bytes);
            else if (!values_.erase(name))
                return;
            pending_.insert_or_assign(std::move(name), std::move(bytes));
            ++made_;
        }
        changed_.notify_all();
    }

    void flush() {
        std::unique_lock lock(mutex_);
        const std::uint64_t wanted = made_;
        changed_.wait(lock, [&] { return written_ >= wanted; });
    }

  private:
    using Changes = std::map<std::string, std::optional<std::string>>;

    // The writer's loop: what was changed while the last write went on is written next,
    // together; at the end whatever is left is written before the thread ends.
    void write() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            if (pending_.empty()) {
                // Gone on the thread it was made on.
                settings_.reset();
                return;
            }
            Changes changes = std::exchange(pending_, {});
            const std::uint64_t upTo = made_;
            lock.unlock();
            std::function<void()> held;
            {
                const std::lock_guard gateLock(gateMutex());
                held = gate();
            }
            if (held) held();
            putOnDisk(changes);
            lock.lock();
            written_ = upTo;
            changed_.notify_all();
        }
    }

    // Through QSettings, which merges with what is in the file and replaces it whole.
    void putOnDisk(const Changes& changes) {
        if (!settings_) settings_ = std::make_unique<QSettings>(file_, format_);
        for (const auto& [key, bytes] : changes) {
            if (bytes)
                settings_->setValue(
                    keyText(key), QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
            else
                settings_->remove(keyText(key));
        }
        settings_->sync();
        // Its own request to write again would wait forever on this thread, which runs no
        // event loop: the sync above did what it asks.
        QCoreApplication::removePostedEvents(settings_.get(), QEvent::UpdateRequest);
    }

    const QString file_;
    const QSettings::Format format_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::string, std::less<>> values_;
    Changes pending_;
    std::uint64_t made_ = 0;
    std::uint64_t written_ = 0;
    bool stopping_ = false;
    // Used on the writer's thread alone.
    std::unique_ptr<QSettings> settings_;
    std::thread writer_;
};

namespace {

// The stores in use, by file: every instance on a file shares its store.
struct Stores {
    std::mutex mutex;
    std::map<QString, std::weak_ptr<SettingsDefaults::Store>> byFile;
};

Stores& stores() {
    static auto* made = new Stores;
    return *made;
}

}  // namespace

std::shared_ptr<SettingsDefaults::Store> SettingsDefaults::storeFor(const QSettings& stored) {
    Stores& all = stores();
    const std::lock_guard lock(all.mutex);
    std::weak_ptr<Store>& slot = all.byFile[stored.fileName()];
    if (auto store = slot.lock()) return store;
    // Gone under the same lock: a store made again for the file reads it once the last
    // one has written it.
    std::shared_ptr<Store> store(new Store(stored.fileName(), stored.format(), stored),
                                 [](Store* gone) {
                                     const std::lock_guard goneLock(stores().mutex);
                                     delete gone;
                                 });
    slot = store;
    return store;
}

SettingsDefaults::SettingsDefaults() : store_(storeFor(QSettings())) {}

SettingsDefaults::SettingsDefaults(const QString& file)
    : store_(storeFor(QSettings(file, QSettings::IniFormat))) {}

SettingsDefaults::~SettingsDefaults() = default;

std::optional<std::string> SettingsDefaults::data(std::string_view key) const {
    return store_->data(key);
}

void SettingsDefaults::setData(std::string_view key, std::string_view bytes) {
    store_->set(key, std::string(bytes));
}

void SettingsDefaults::remove(std::string_view key) {
    store_->set(key, std::nullopt);
}

void SettingsDefaults::flush() {
    store_->flush();
}

void SettingsDefaults::flushAll() {
    std::vector<std::shared_ptr<Store>> live;
    {
        Stores& all = stores();
        const std::lock_guard lock(all.mutex);
        for (auto it = all.byFile.begin(); it != all.byFile.end();) {
            if (auto store = it->second.lock()) {
                live.push_back(std::move(store));
                ++it;
            } else {
                it = all.byFile.erase(it);
            }
        }
    }
    for (const auto& store : live)
        store->flush();
}

void SettingsDefaults::setWriteGate(std::function<void()> held) {
    const std::lock_guard lock(gateMutex());
    gate() = std::move(held);
}

}  // namespace cadrillo
