#pragma once

#include <QObject>

#include <string_view>

namespace cadrillo {

class TakesModel;
class UserDefaults;

// The tuner: the pitch of the audio input against a reference. Made on first use and
// kept for the life of the process.
class TunerModel : public QObject {
    Q_OBJECT

  public:
    static constexpr std::string_view referenceKey = "tunerReference";
    static constexpr double lowestReference = 415;
    static constexpr double highestReference = 466;
    static constexpr double standardReference = 440;

    // Reads the reference pitch from the settings: 415 to 466 Hz, else 440.
    TunerModel(TakesModel& takes, const UserDefaults& defaults, QObject* parent = nullptr);

    TakesModel& takes() const { return takes_; }
    double reference() const { return reference_; }

    // Whether the tuner is open; opening or closing it again changes nothing.
    bool isOpen() const { return isOpen_; }
    void open();
    void close();

  signals:
    void isOpenChanged();

  private:
    void setOpen(bool open);

    TakesModel& takes_;
    double reference_;
    bool isOpen_ = false;
};

}  // namespace cadrillo
