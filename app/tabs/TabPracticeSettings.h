#pragma once

// The tabs' practice settings: the speed in percent of the song's tempo and the count-in,
// both kept in the user's settings, and the loop. A companion of the tabs model, whose
// `changed` announces every change.

#include <string_view>

#include "core/tabs/TabLoop.h"

namespace cadrillo {

class TabsModel;
class UserDefaults;

class TabPracticeSettings {
  public:
    static constexpr std::string_view speedKey = "tabSpeed";
    static constexpr std::string_view countInKey = "tabCountIn";

    explicit TabPracticeSettings(TabsModel& tabs);

    // Percent of the song's tempo; every assignment is stored.
    int speed() const { return speed_; }
    void setSpeed(int speed);
    bool countIn() const { return countIn_; }
    void setCountIn(bool on);
    const TabLoop& practiceLoop() const { return practiceLoop_; }
    void setPracticeLoop(TabLoop loop);
    // What the settings start from: 100 and false unless a whole number and "true".
    static int storedSpeed(const UserDefaults& defaults);
    static bool storedCountIn(const UserDefaults& defaults);

  private:
    TabsModel& tabs_;
    int speed_ = 100;
    bool countIn_ = false;
    TabLoop practiceLoop_;
};

}  // namespace cadrillo
