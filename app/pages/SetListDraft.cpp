#include "app/pages/SetListDraft.h"

#include "app/library/AppModel.h"
#include "app/library/LibrarySetLists.h"

namespace cadrillo {

SetListDraft::SetListDraft(AppModel& model, LibrarySetLists& setLists, std::string name,
                           SetList list, QObject* parent)
    : QObject(parent),
      setLists_(setLists),
      model_(model),
      name_(std::move(name)),
      node_(list),
      draft_(std::move(list)) {}

// A save still waiting when the page goes (with nothing to write at once) runs on the
// model all the same.
SetListDraft::~SetListDraft() = default;

void SetListDraft::change(SetList draft) {
    if (forgotten_) return;
    draft_ = std::move(draft);
    if (waiting_) waiting_->cancel();
    waiting_ = model_.clock()->singleShot(saveDelay, &model_,
                                          [setLists = &setLists_, name = name_, list = draft_,
                                           alive = std::weak_ptr<bool>(alive_), self = this] {
                                              if (alive.lock()) self->waiting_.reset();
                                              setLists->saveSetList(list, name);
                                          });
}

void SetListDraft::nodeChanged(const SetList& list) {
    node_ = list;
    if (forgotten_ || waiting_ || list == draft_) return;
    // Taken from outside while nothing waits; written back like any change.
    change(list);
    emit adopted();
}

void SetListDraft::leave() {
    if (forgotten_ || draft_ == node_) return;
    if (waiting_) waiting_->cancel();
    waiting_.reset();
    setLists_.saveSetList(draft_, name_);
}

void SetListDraft::forget() {
    forgotten_ = true;
    if (waiting_) waiting_->cancel();
    waiting_.reset();
}

}  // namespace cadrillo
