#pragma once

// The app side of guitar and bass tabs: the one model that reads, edits, undoes and saves
// the songs' tab parts, and the prompt its card shows. Lives beside the parts model, whose
// playback it follows; main thread only.

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "app/parts/PartsModel.h"
#include "app/tabs/TabCommand.h"
#include "app/tabs/TabPracticeSettings.h"
#include "core/editing/EditHistory.h"
#include "core/model/InstrumentPreset.h"
#include "core/model/TabPartRef.h"
#include "core/model/TimeUnits.h"
#include "core/model/UUID.h"
#include "core/tabs/TabState.h"
#include "core/theory/Tuning.h"

namespace cadrillo {

class AppModel;
class TabPlayback;
class UserDefaults;
struct SongNode;

// The prompt the tabs card shows for a section label (chord false) or a chord name.
struct TabTextPrompt {
    TabPartRef ref;
    UUID songID;
    bool chord = false;
    // What the field starts with: the current label or name.
    std::string text;

    friend bool operator==(const TabTextPrompt&, const TabTextPrompt&) = default;
};

// The guitar and bass tabs of the songs while the application runs: each tab's editing
// state (read from its file on first use), its undo history, the one clipboard, the tab
// shown per song, the open text prompt and the practice settings. Every change of a tab
// goes through `edit`, which records it for undo and writes the file. Made on first use
// and kept for the life of the process; main thread only.
class TabsModel : public QObject {
    Q_OBJECT

  public:
    using History = EditHistory<TabState>;
    using Change = std::function<TabState(const TabState&)>;
    static constexpr std::int64_t historyLimit = 200;

    TabsModel(AppModel& model, PartsModel& parts, QObject* parent = nullptr);
    ~TabsModel() override;

    AppModel& model() const { return model_; }
    PartsModel& parts() const { return parts_; }
    // Practice playback: play, stop, what sounds now.
    TabPlayback& playback() const { return *playback_; }
    // Practice settings: speed, count-in and loop.
    TabPracticeSettings& practice() const { return *practice_; }

    // ---- Observed state ----

    const std::map<UUID, TabState>& states() const { return states_; }
    // A click's cursor and selection: normalized and stored, neither recorded nor saved.
    void setState(const UUID& tabID, const TabState& state);
    const std::set<UUID>& unreadable() const { return unreadable_; }
    const History* history(const UUID& tabID) const;
    const std::optional<TabClip>& clipboard() const { return clipboard_; }
    const std::optional<TabTextPrompt>& textPrompt() const { return textPrompt_; }
    void setTextPrompt(std::optional<TabTextPrompt> prompt);

    // ---- Tab parts ----

    // Read from its file on first use; none while it is unreadable.
    std::optional<TabState> state(const TabPartRef& ref, const SongNode& song);
    // After a refresh of the library: states are read again, keeping their cursors.
    void forgetStates();
    // The song's chosen tab part, else its first; none without tab parts.
    std::optional<TabPartRef> openTab(const SongNode& song) const;
    void setOpenTab(const UUID& tabID, const SongNode& song);
    void newTab(bool bass, const SongNode& song);
    // Blanks and tabs trimmed at both ends; nothing for a title left empty.
    void rename(const UUID& tabID, const std::string& title, const SongNode& song);
    // The file and record go to Recently Deleted.
    void remove(const UUID& tabID, const SongNode& song);
    void commitPrompt(const TabTextPrompt& prompt, const std::string& text);
    // Writes the part under its record's current title. A version another writer left
    // since the last read or write is kept among the tabs' saved versions first.
    void save(const TabPart& part, const TabPartRef& ref, const SongNode& song);

    // ---- Commands and undo ----

    // `now`: seconds on the app clock at the key press.
    void run(const TabCommand& command, const TabPartRef& ref, const SongNode& song, Seconds now);
    // The one edit path: a change of the part becomes an undo step and is saved.
    void edit(std::string_view name, const TabPartRef& ref, const SongNode& song,
              const Change& change);
    void undo(const TabPartRef& ref, const SongNode& song);
    void redo(const TabPartRef& ref, const SongNode& song);
    std::optional<std::string> undoName(const UUID& tabID) const;
    std::optional<std::string> redoName(const UUID& tabID) const;
    void setTuning(std::string_view name, const TabPartRef& ref, const SongNode& song,
                   const Tuning& tuning);
    void setCapo(std::string_view name, const TabPartRef& ref, const SongNode& song, int capo);
    void setSound(std::string_view name, const TabPartRef& ref, const SongNode& song,
                  InstrumentPreset sound);
    // The app clock's monotonic seconds, for `run`.
    Seconds now() const;

  signals:
    // Any observed state changed, or what the parts model plays.
    void changed();

  private:
    void install(const TabPartRef& ref, const SongNode& song, bool undoing);
    // Keeps the file's text among the saved versions when another writer changed it.
    void keepConcurrentVersion(const TabPartRef& ref, const SongNode& song);

    AppModel& model_;
    PartsModel& parts_;
    std::unique_ptr<TabPlayback> playback_;
    std::unique_ptr<TabPracticeSettings> practice_;
    std::map<UUID, TabState> states_;
    std::set<UUID> unreadable_;
    std::map<UUID, History> histories_;
    std::map<UUID, TabPart> lastSaved_;
    std::map<UUID, UUID> openTabs_;
    std::optional<TabClip> clipboard_;
    std::optional<TabTextPrompt> textPrompt_;
    std::map<UUID, std::pair<TabCursor, TabDuration>> pendingCursors_;
    // What the parts model played when the tabs last heard from it.
    std::optional<PartsModel::Playing> playing_;
    std::optional<PartsModel::Playing> loading_;
};

}  // namespace cadrillo
