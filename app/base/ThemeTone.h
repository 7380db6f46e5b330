#pragma once

// The page tone of the whole application: the tinted (green-black) palette, or the
// neutral (grey) one while the selected item has cover art. One per process.

#include <QObject>

namespace cadrillo {

class ThemeTone : public QObject {
    Q_OBJECT

  public:
    // Made on first use, on the main thread, and kept for the life of the process.
    static ThemeTone& shared();

    bool neutral() const { return neutral_; }
    // Announces only a change.
    void setNeutral(bool neutral);

  signals:
    void neutralChanged();

  private:
    ThemeTone() = default;

    bool neutral_ = false;
};

}  // namespace cadrillo
