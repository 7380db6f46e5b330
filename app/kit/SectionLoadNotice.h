#pragma once

// The notice for the load state of a song section's file: nothing when it loaded, the
// failure notice with "Try Again" when it could not be read, a still-loading label
// while it is arriving from the cloud.

#include <QWidget>

#include <functional>

#include "core/model/SectionLoad.h"

namespace cadrillo {

class SectionLoadNotice : public QWidget {
    Q_OBJECT

  public:
    static constexpr double stillLoadingSize = 18;

    SectionLoadNotice(const SectionLoad& load, const QString& fileName, std::function<void()> retry,
                      QWidget* parent = nullptr);

    // What is shown: none, a LoadFailedNotice or a StillLoadingLabel.
    QWidget* shown() const { return shown_; }

  private:
    QWidget* shown_ = nullptr;
};

}  // namespace cadrillo
