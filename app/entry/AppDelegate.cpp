/*
 * Builds the application-wide models, wires them to each other and carries a quit from request to
 * exit. A getter creates its model on the first call as a child of the delegate and asks the other
 * getters for what it needs, so one call to environment() brings up the whole graph; the link
 * functions join models that refer to each other. The event filter turns a quit event into
 * applicationShouldTerminate, and after a delay on the model's clock the reply function ends the
 * event loop. The flags quitting_ and terminating_ tell these two stages apart.
 */
#include "app/entry/AppDelegate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "app/analysis/FollowSplitting.h"
#include "app/analysis/StemSplitModel.h"
#include "app/base/BackgroundTask.h"
#include "app/base/DispensableWork.h"
#include "app/drums/DrumsModel.h"
#include "app/follow/TakeFollowing.h"
#include "app/metronome/MetronomeModel.h"
#include "app/parts/PartEditQueue.h"
#include "app/parts/PartsModel.h"
#include "app/parts/PartsPlayer.h"
#include "app/player/NowPlayingModel.h"
#include "app/tabs/TabsModel.h"
#include "app/takes/TakesModel.h"
#include "app/tuner/TunerModel.h"
#include "core/library/LibraryLock.h"
#include "core/library/SongNode.h"
#include "platform/log/SystemLog.h"

namespace cadrillo {

// defaults_ is declared before model_, so its reference is taken before services is moved from.
AppDelegate::AppDelegate(AppModel::Services services, QObject* parent)
    : QObject(parent),
      defaults_(*services.defaults),
      model_(new AppModel(std::move(services), this)),
      models_(std::make_unique<LibraryModels>(*model_)) {
    metronome_ = new MetronomeModel(defaults_, nullptr, model_->clock(), this);
    sweepWorkFolder();
    replyToApplicationShouldTerminate = [this] {
        // Set before the windows close, so that a quit event sent when the last one closes passes
        // the filter instead of being swallowed.
        terminating_ = true;
        // Left at once: a quit event would be turned down while any window still shows.
        if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
            application->closeAllWindows();
        QCoreApplication::exit(0);
    };
}

void AppDelegate::sweepWorkFolder() {
    // The pool job fills the inner pointer. It shares the outer one, so it has a valid place to
    // write even if the delegate goes first.
    workPresence_ = std::make_shared<std::shared_ptr<WorkFolder::Presence>>();
    runInBackground(
        model_->pool(), this, TaskPriority::background,
        [folder = model_->services().workFolder, start = std::chrono::system_clock::now(),
         presence = workPresence_] { return WorkFolder::claimAndSweep(folder, start, *presence); },
        [this](Outcome<WorkFolder::Swept> swept) {
            if (swept.value && !swept.value->removed.empty())
                SystemLog::write(SystemLog::Level::info,
                                 SystemLog::format("Work folder: %@ leftovers removed",
                                                   {SystemLog::Argument::publicValue(std::to_string(
                                                       swept.value->removed.size()))}));
            // Emitted after a failed sweep too: it says that the sweep is over, not that it
            // removed anything.
            emit workFolderSwept();
        });
}

// QObject's own destructor would delete the children oldest first, and only after models_ was
// gone. Here the newest goes first: if only takes() was called, the order is stems, takes, now
// playing, metronome, LibraryModels, AppModel.
AppDelegate::~AppDelegate() {
    // A copy, because each delete takes the child out of children().
    const QObjectList made = children();
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        // The library's companions go just before the model they were made beside.
        if (*it == model_) models_.reset();
        delete *it;
    }
    // Another application object may be made in this process (as tests do).
    DispensableWork::resume();
}

void AppDelegate::writePending() {
    models_->texts.flushPendingSaves();
    // Tests the pointer rather than calling parts(), which would create the model just to find
    // nothing to write.
    if (parts_) parts_->edits().writeWaiting();
}

NowPlayingModel& AppDelegate::nowPlaying() {
    if (!nowPlaying_) nowPlaying_ = new NowPlayingModel(*models_, this);
    return *nowPlaying_;
}

TakesModel& AppDelegate::takes() {
    if (!takes_) {
        NowPlayingModel& player = nowPlaying();
        takes_ = new TakesModel(*models_, *metronome_, player, this);
        // Following the takes goes with the takes model, as its child.
        auto* following = new TakeFollowing(*models_, *takes_);
        // linkStems reaches the follower through TakeFollowing::of, so the follower is made first;
        // autoFollow comes after, when the splitter is set.
        linkStems(*takes_, stems());
        std::vector<std::string> arguments;
        for (const QString& argument : QCoreApplication::arguments())
            arguments.push_back(argument.toStdString());
        following->autoFollowing().autoFollow(arguments);
    }
    return *takes_;
}

StemSplitModel& AppDelegate::stems() {
    if (!stems_) stems_ = new StemSplitModel(models_->model, this);
    return *stems_;
}

PartsModel& AppDelegate::parts() {
    if (!parts_) {
        parts_ = new PartsModel(models_->model, models_->records, *metronome_, this);
        parts_->sidebar = &models_->selection;
        parts_->nowPlaying = &nowPlaying();
        // takes() does not call parts(), so this cannot recurse. Until parts() is first called,
        // the takes work without the callbacks set here.
        linkParts(takes(), *parts_);
    }
    return *parts_;
}

TabsModel& AppDelegate::tabs() {
    if (!tabs_) {
        PartsModel& partsModel = parts();
        tabs_ = new TabsModel(models_->model, partsModel, this);
    }
    return *tabs_;
}

DrumsModel& AppDelegate::drums() {
    if (!drums_) {
        PartsModel& partsModel = parts();
        drums_ = new DrumsModel(models_->model, partsModel, this);
    }
    return *drums_;
}

TunerModel& AppDelegate::tuner() {
    if (!tuner_) {
        TakesModel& takesModel = takes();
        tuner_ =
            new TunerModel(takesModel, defaults_, model_->clock(), &model_->pool(), nullptr, this);
    }
    return *tuner_;
}

ViewEnvironment AppDelegate::environment() {
    ViewEnvironment environment;
    environment.model = &model();
    environment.models = &models();
    environment.metronome = &metronome();
    environment.takes = &takes();
    environment.nowPlaying = &nowPlaying();
    environment.stems = &stems();
    environment.parts = &parts();
    environment.tabs = &tabs();
    environment.drums = &drums();
    environment.tuner = &tuner();
    return environment;
}

void AppDelegate::linkStems(TakesModel& takes, StemSplitModel& stems) {
    takes.stems = &stems;
    stems.takes = &takes;
    // Following splits a whole take first through the split model, while it exists.
    TakeFollowing::of(takes).splitter = FollowSplitting::through(stems);
}

// Either model may be the older one, depending on which getter ran first. If takes is older, parts
// is deleted before it, so the callbacks hold a QPointer and check it on each call.
void AppDelegate::linkParts(TakesModel& takes, PartsModel& parts) {
    parts.takes = &takes;
    takes.parts = &parts;
    takes.beats().onBarOneMoved = [weak = QPointer<PartsModel>(&parts)](
                                      const Take& take, const SongNode& song, std::int64_t shift) {
        if (weak) weak->followBarOne(take, song, shift);
    };
    takes.recording().playBeatAsClick = [weak = QPointer<PartsModel>(&parts)](
                                            const InstrumentPart& part, const SongNode& song,
                                            QuarterNotes origin) {
        return weak && weak->player().playBeatAsClick(part, song, origin);
    };
    takes.recording().clickPartReady = [weak = QPointer<PartsModel>(&parts)](
                                           const InstrumentPart& part,
                                           std::function<void(bool)> then) {
        // With the parts gone the answer is true at once, and the continuation is dropped
        // uncalled.
        return !weak || weak->player().clickPartReady(part, std::move(then));
    };
    // What the user started playing since the take began is not the take's to stop.
    takes.recording().stopClickPart = [weak = QPointer<PartsModel>(&parts)](const UUID& part) {
        if (weak && weak->playing() == PartsModel::Playing::part(part)) weak->player().stop();
    };
}

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate() {
    // A repeated request gets the same answer but starts no second timer. quitting_ is not reset,
    // so a quit once begun goes on.
    if (std::exchange(quitting_, true)) return TerminateReply::later;
    // A start meanwhile waits for this one to finish rather than for an answer.
    LibraryLock::setStage(LibraryLock::Stage::finishing);
    // What writes nothing stops now: sound loads, follows, analyses.
    DispensableWork::callOff();
    // Only the texts are written here; waiting part edits are left to writePending.
    models_->texts.flushPendingSaves();
    // Nothing else is awaited: no sync pass, recording or export holds the quit.
    models_->model.clock()->singleShot(terminationDelay, this, [this] {
        // Read when the delay ends, so a reply function replaced in the meantime is the one
        // called.
        if (replyToApplicationShouldTerminate) replyToApplicationShouldTerminate();
    });
    return TerminateReply::later;
}

// Needs the application object to exist already.
void AppDelegate::handleQuitRequests() {
    QCoreApplication::instance()->installEventFilter(this);
}

// A filter on the application object sees the events of other objects too, hence the check of
// watched. Ignoring the event and returning true keeps Qt from leaving the loop before the delay
// is over.
bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance() && !terminating_) {
        event->ignore();
        applicationShouldTerminate();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace cadrillo
