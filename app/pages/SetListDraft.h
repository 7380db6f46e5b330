#pragma once

// The set list page's private copy of its set list and the saving of it: a change is
// written half a second after the last one, and at once when the page goes while the
// copy differs from the file's. An outside change of the file replaces the copy only
// while no save waits. Moving the list to Recently Deleted drops the waiting save, so the
// moved file is never written back.

#include <QObject>

#include <memory>
#include <string>

#include "app/base/AppClock.h"
#include "core/model/SetList.h"

namespace cadrillo {

class AppModel;
class LibrarySetLists;

class SetListDraft : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds saveDelay{500};

    SetListDraft(AppModel& model, LibrarySetLists& setLists, std::string name, SetList list,
                 QObject* parent = nullptr);
    ~SetListDraft() override;

    const std::string& name() const { return name_; }
    const SetList& draft() const { return draft_; }
    const SetList& saved() const { return node_; }
    bool isSaveWaiting() const { return static_cast<bool>(waiting_); }

    // Every change of the draft goes through here.
    void change(SetList draft);
    // The snapshot's list of this name, after any reload.
    void nodeChanged(const SetList& list);
    // The page goes: an unsaved draft is written now.
    void leave();
    // The list moves to Recently Deleted: nothing of it is written any more.
    void forget();

  signals:
    // The draft was replaced by an outside change.
    void adopted();

  private:
    LibrarySetLists& setLists_;
    AppModel& model_;
    std::string name_;
    SetList node_;
    SetList draft_;
    std::shared_ptr<AppClock::Timer> waiting_;
    bool forgotten_ = false;
    // Tells a waiting save whether the page is still there.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace cadrillo
