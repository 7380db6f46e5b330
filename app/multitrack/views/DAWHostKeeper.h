#pragma once

// Keeps a region editor's host alive once the editor is gone, until the saves it queued
// have ended: closing the panel right after an edit still stores the edit, and a queued
// save never runs on a host that is gone. The keeper belongs to the model, so a host still
// waiting when the model goes goes with it.

#include <QObject>

#include <memory>

namespace cadrillo {

class DAWModel;
class DAWRollHost;
class DAWDrummerHost;

class DAWHostKeeper : public QObject {
    Q_OBJECT

  public:
    // Nothing is kept when the host has nothing pending.
    static void keep(DAWModel& daw, std::shared_ptr<DAWRollHost> host);
    static void keep(DAWModel& daw, std::shared_ptr<DAWDrummerHost> host);

  private:
    DAWHostKeeper(DAWModel& daw, std::shared_ptr<QObject> host);
    // Waits for the host's last save, and again while another was queued meanwhile.
    template <class Host>
    void waitFor(Host* host);

    std::shared_ptr<QObject> host_;
};

}  // namespace cadrillo
