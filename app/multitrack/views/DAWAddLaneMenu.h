#pragma once

// The pull-down that adds a lane to the open session: a Drummer or an Instrument lane, an
// audio lane of one of the song's takes, or audio lanes of files from the computer (which
// become takes of the song too). Big, it is a labelled button laid over a session without
// lanes; small, a plus under the lane headers. Each addition is one step of the model;
// what fails is said in the model's notice. The song's take list is read again whenever
// the session's revision or the library's refresh token changes.

#include <QToolButton>

#include <optional>
#include <string>
#include <vector>

#include "core/model/Take.h"

class QFileDialog;
class QMenu;

namespace cadrillo {

struct LibraryModels;
class DAWModel;
class DAWClipOperations;

class DAWAddLaneMenu : public QToolButton {
    Q_OBJECT

  public:
    DAWAddLaneMenu(DAWModel& model, DAWClipOperations& operations, bool big,
                   QWidget* parent = nullptr);

    // The library to reload after an import and whose refreshes bring a new take list.
    void setLibrary(LibraryModels* library);
    void sync();

    bool big() const { return big_; }
    QMenu* takesMenu() const { return takes_; }
    // The open file chooser; none while it is closed.
    QFileDialog* fileDialog() const { return dialog_; }

  private:
    void fillTakes();
    void chooseFiles();
    void importFiles(const QStringList& files);
    std::string key() const;

    DAWModel& model_;
    DAWClipOperations& operations_;
    bool big_;
    LibraryModels* library_ = nullptr;
    QMenu* menu_;
    QMenu* takes_;
    QFileDialog* dialog_ = nullptr;
    std::optional<std::string> key_;
    std::optional<std::vector<Take>> shownTakes_;
};

}  // namespace cadrillo
