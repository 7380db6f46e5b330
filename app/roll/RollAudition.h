#pragma once

// What the roll sounds and follows: MIDI Out (a preference, read once and written at every
// assignment), the sounding of pitches a gesture reaches, the audition of the selection
// and following the play position. Owned by the roll's controller and announced through
// its toolsChanged (MIDI Out) and scrollChanged (following). Main thread only.

#include <string_view>

namespace cadrillo {

class RollController;
class UserDefaults;
class RollHost;

class RollAudition {
  public:
    static constexpr std::string_view midiOutKey = "pianoRoll.midiOut";

    // Reads its preferences from the settings and writes them back there.
    RollAudition(RollController& controller, UserDefaults& defaults);
    RollAudition(const RollAudition&) = delete;
    RollAudition& operator=(const RollAudition&) = delete;

    bool midiOut() const { return midiOut_; }
    void setMidiOut(bool on);
    bool follow() const { return follow_; }
    void setFollow(bool on);
    // Sounds the pitch briefly when MIDI Out is on.
    void sound(int pitch);
    // Sounds up to six selected notes, lowest indices first, when MIDI Out is on.
    void auditionSelection();
    // Keeps the play position in view while following.
    void followPlayhead();

  private:
    RollController& controller_;
    UserDefaults& defaults_;
    RollHost& host_;
    bool midiOut_ = true;
    bool follow_ = false;
};

}  // namespace cadrillo
