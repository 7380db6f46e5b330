#include "app/audio/DeviceQuestions.h"

#include <utility>

#include "app/audio/EngineThreads.h"
#include "platform/audio/ThreadReaper.h"

namespace cadrillo {

DeviceQuestions::DeviceQuestions(std::shared_ptr<AppClock> clock, Read read, QObject* parent)
    : QObject(parent), clock_(std::move(clock)), read_(std::move(read)) {}

DeviceQuestions& DeviceQuestions::shared() {
    // Never freed: a question still in flight at the process's end finds nothing gone.
    static DeviceQuestions* const questions = new DeviceQuestions(std::make_shared<QtAppClock>());
    return *questions;
}

void DeviceQuestions::ask(QObject* asker, Answer answer) {
    std::erase_if(waiting_, [](const auto& entry) { return !entry.second.asker; });
    const std::uint64_t id = ++lastID_;
    Waiting& waiting = waiting_[id];
    waiting.asker = asker;
    waiting.answer = std::move(answer);
    waiting.deadline = clock_->singleShot(deadline, this, [this, id] { deadlinePassed(id); });
    if (!asking_) start();
}

void DeviceQuestions::start() {
    asking_ = true;
    // The end of the application waits a bounded while for a question that still hangs.
    EngineThreads::endWithApplication();
    // Handed to the reaper at once: nothing here waits for it.
    ReapedThread([read = read_, answer = MainThreadAnswer(this), self = this] {
        auto outcome = std::make_shared<Outcome<AudioDeviceList>>();
        runInto(*outcome, read);
        answer.post([self, outcome] { self->answered(std::move(*outcome)); });
    });
}

void DeviceQuestions::answered(Outcome<AudioDeviceList> outcome) {
    asking_ = false;
    // A question that failed tells nothing new: its askers hear what was last known.
    if (!outcome.failed()) lastKnown_ = std::move(*outcome.value);
    const auto waiting = std::exchange(waiting_, {});
    for (const auto& [id, each] : waiting) {
        if (each.deadline) each.deadline->cancel();
        if (each.asker) each.answer(lastKnown_);
    }
}

void DeviceQuestions::deadlinePassed(std::uint64_t id) {
    const auto found = waiting_.find(id);
    if (found == waiting_.end() || found->second.toldLastKnown) return;
    found->second.toldLastKnown = true;
    // The answer may be called with another ask inside: a copy is what runs.
    const Waiting waiting = found->second;
    if (waiting.asker) waiting.answer(lastKnown_);
}

}  // namespace cadrillo
