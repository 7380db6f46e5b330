#pragma once

// What the roll has open over its notes: the tool menu, the shortcut menu, the Repeat
// Notes sheet, the history and inspector panels, and the toast. Owned by the roll's
// controller and announced through its menusChanged and toastChanged. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "app/base/AppClock.h"
#include "core/editing/RollGeometry.h"

namespace cadrillo {

class RollController;

class RollMenus {
  public:
    static constexpr double toastSeconds = 2.2;

    // The toast goes by the clock.
    RollMenus(RollController& controller, AppClock& clock);
    ~RollMenus();
    RollMenus(const RollMenus&) = delete;
    RollMenus& operator=(const RollMenus&) = delete;

    const std::optional<RollPoint>& toolMenuAt() const { return toolMenuAt_; }
    void setToolMenuAt(std::optional<RollPoint> point);
    const std::optional<RollPoint>& shortcutMenuAt() const { return shortcutMenuAt_; }
    void setShortcutMenuAt(std::optional<RollPoint> point);
    bool shortcutOnNote() const { return shortcutOnNote_; }
    void setShortcutOnNote(bool on);
    bool askingRepeat() const { return askingRepeat_; }
    void setAskingRepeat(bool on);
    bool showingHistory() const { return showingHistory_; }
    void setShowingHistory(bool on);
    bool showingInspector() const { return showingInspector_; }
    void setShowingInspector(bool on);

    const std::optional<std::string>& toast() const { return toast_; }
    void setToast(std::optional<std::string> text);
    // The newest message replaces the one shown, each for toastSeconds on the app clock.
    void showToast(const std::string& text);
    const std::shared_ptr<AppClock::Timer>& toastTask() const { return toastTask_; }

  private:
    RollController& controller_;
    AppClock& clock_;
    std::optional<RollPoint> toolMenuAt_;
    std::optional<RollPoint> shortcutMenuAt_;
    bool shortcutOnNote_ = false;
    bool askingRepeat_ = false;
    bool showingHistory_ = false;
    bool showingInspector_ = false;
    std::optional<std::string> toast_;
    std::shared_ptr<AppClock::Timer> toastTask_;
};

}  // namespace cadrillo
