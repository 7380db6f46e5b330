/*
 * Holds the screens in one stack and drives the library, the sync and the move-in from the
 * account's state. Watched signals lead to schedule(), which queues a single evaluate(). That pass
 * copies the state once, picks the screen, and then starts or stops the drivers where the derived
 * value differs from the last one acted on. The account sheet and the check for an empty move-in
 * follow at the end of the same pass. Sign-in and move-in are started by screen callbacks, and
 * their results come back through the watched state or another schedule().
 */
#include "app/account/views/CloudPhaseView.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>

#include "app/account/views/AccountEmailsSection.h"
#include "app/account/views/AccountSettingsView.h"
#include "app/account/views/AgeView.h"
#include "app/account/views/CloudScreenFrame.h"
#include "app/account/views/CloudText.h"
#include "app/account/views/SignInView.h"
#include "app/base/BackgroundTask.h"
#include "app/base/ThemeTone.h"
#include "app/base/WhenFinished.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/library/LibraryModels.h"
#include "app/sync/AppSyncController.h"
#include "app/sync/CloudModel.h"
#include "app/sync/MoveInRunner.h"
#include "core/cloud/CloudAPI.h"
#include "core/model/UserDefaults.h"
#include "platform/location/LibraryLocation.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

CloudPhaseView::CloudPhaseView(CloudModel& cloud, LibraryModels& models, UserDefaults& defaults,
                               QWidget* library, QWidget* parent)
    : QWidget(parent),
      cloud_(cloud),
      models_(models),
      model_(models.model),
      defaults_(defaults),
      syncer_(std::make_unique<AppSyncController>(models.model.clock())),
      mover_(std::make_unique<MoveInRunner>(models.opening)),
      library_(library),
      applicationState_(QGuiApplication::applicationState()) {
    stack_ = new QStackedWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);
    // The screens draw in the theme's own accent whatever page is selected.
    PageAccent::set(this, Color::defaultAccent());

    // Adding a widget to the stack makes the stack its parent, the library passed in included.
    stack_->addWidget(library_);
    wordmark_ =
        new CloudScreenFrame(true, toneLabel(QStringLiteral("Cadrillo"), Font::title(Font::brand),
                                             &Color::ink, Qt::AlignHCenter));
    stack_->addWidget(wordmark_);
    nothing_ = new CloudScreenFrame(false, new QWidget);
    stack_->addWidget(nothing_);

    SignInView::Fields fields;
    fields.onGoogle = [this] { signIn(CloudSignInMethod::google); };
    fields.onEmail = [this] { signIn(CloudSignInMethod::email); };
    fields.onApple = [this] { signIn(CloudSignInMethod::apple); };
    fields.onUseFolder = [this] { useFolderLibrary(); };
    fields.onCancel = [this] { cloud_.cancelSignIn(); };
    signIn_ = new SignInView(std::move(fields));
    stack_->addWidget(signIn_);

    auto moveInDone = [this] { cloud_.setMoveInDone(true); };
    moveIn_ = new MoveInView([this] { startMoveIn(); }, moveInDone, moveInDone);
    stack_->addWidget(moveIn_);

    // Every value the gate reads: a change works everything out again, once.
    auto watch = [this](auto* sender, auto signal) {
        connect(sender, signal, this, &CloudPhaseView::schedule);
    };
    watch(&cloud_, &CloudModel::phaseChanged);
    watch(&cloud_, &CloudModel::meChanged);
    watch(&cloud_, &CloudModel::noticeChanged);
    watch(&models_.opening, &LibraryOpening::launchHoldChanged);
    watch(&models_.opening, &LibraryOpening::isStartingChanged);
    watch(&models_.cloudFiles, &LibraryCloudFiles::firstSyncFinishedChanged);
    watch(&model_, &AppModel::libraryChanged);
    watch(&model_, &AppModel::snapshotChanged);
    watch(&models_.opening.cloudUI(), &CloudUIState::accountLibraryReadyChanged);
    watch(&models_.opening.cloudUI(), &CloudUIState::showingAccountSettingsChanged);
    watch(&models_.opening.cloudUI(), &CloudUIState::usingFolderLibraryChanged);
    watch(syncer_.get(), &AppSyncController::statusChanged);
    watch(mover_.get(), &MoveInRunner::stateChanged);
    // The selection and the application state are not part of the gate's state, so they have
    // handlers of their own and do not cause an evaluation by themselves.
    connect(&models_.selection, &LibrarySelection::selectionChanged, this,
            &CloudPhaseView::selectionChanged);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &CloudPhaseView::applicationStateChanged);

    // First shown: the account is fetched, and the keyed values are taken.
    cloud_.refresh();
    // Called directly instead of queued, so that a screen is already chosen when the constructor
    // returns.
    evaluate();
}

CloudPhaseView::~CloudPhaseView() {
    // The gate goes without a word to its drivers; only its own listing is waited for.
    pool_.waitForDone();
}

CloudGateState CloudPhaseView::state() const {
    CloudGateState s;
    s.phase = cloud_.phase();
    s.me = cloud_.me();
    s.moveInDone = cloud_.moveInDone();
    s.launchHold = models_.opening.launchHold();
    s.isStarting = models_.opening.isStarting();
    s.firstSyncFinished = models_.cloudFiles.firstSyncFinished();
    s.libraryOpen = model_.library().has_value();
    s.accountLibraryReady = models_.opening.cloudUI().accountLibraryReady();
    s.usingFolderLibrary = models_.opening.cloudUI().usingFolderLibrary();
    s.syncPhase = syncer_->status().phase;
    return s;
}

// Several changes in one turn of the event loop lead to one evaluation: the first queues it and
// the rest return early. Queueing also lets the setters that emitted the signals finish before the
// state is read.
void CloudPhaseView::schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        this, [this] { evaluate(); }, Qt::QueuedConnection);
}

void CloudPhaseView::evaluate() {
    // Cleared before any work, so a change caused by the steps below can queue a further pass.
    scheduled_ = false;
    // All decisions of this pass use this copy. What the calls below change in the models is seen
    // by the next pass.
    const CloudGateState s = state();
    const bool first = !evaluatedOnce_;
    evaluatedOnce_ = true;

    showScreen(s.screen(), s);

    // The hold, the account to open and the account to sync share one pattern: act on the first
    // pass, and afterwards only when the value differs from the remembered one. Repeated
    // evaluations therefore do not reopen a library or restart sync.
    const bool release = s.shouldReleaseLaunchHold();
    if (first || release != lastRelease_) {
        lastRelease_ = release;
        if (release) models_.opening.setLaunchHold(false);
    }

    const auto open = s.accountToOpen();
    if (first || open != lastOpen_) {
        lastOpen_ = open;
        if (open) models_.opening.openAccountLibrary(*open);
    }

    const CloudPhase shown = s.shownPhase();
    // Only a change to signed out after the first pass leaves the account library. Finding the
    // account signed out on the first pass does not count as a sign-out.
    if (!first && shown != lastShown_ && shown == CloudPhase::signedOut) {
        syncer_->stop();
        models_.opening.leaveAccountLibrary();
    }
    lastShown_ = shown;

    // A change from one account straight to another calls start() with the new id, without a
    // stop() in between.
    const auto sync = s.syncAccountID();
    if (first || sync != lastSync_) {
        lastSync_ = sync;
        if (sync)
            syncer_->start(models_, cloud_, *sync);
        else
            syncer_->stop();
    }
    // After the sign-out above, so that the sheet it closes goes in this same turn.
    updateSheet();

    // The empty move-in is looked at when its screen first shows and whenever start-up
    // moves on; leaving the screen drops a listing still running.
    if (screen_ == Screen::moveIn) {
        // The key is empty while another screen shows, so the first pass on this screen always
        // differs. After that only a flip of isStarting runs the check again.
        if (moveInKey_ != s.isStarting) {
            moveInKey_ = s.isStarting;
            skipEmptyMoveIn();
        }
    } else if (moveInKey_) {
        moveInKey_.reset();
        // Makes the number held by a running listing stale, so its late answer is ignored.
        ++moveInGeneration_;
    }
    emit evaluated();
}

// Refreshes the values of the chosen screen before making it current. The library, wordmark,
// sign-in and move-in screens live as long as the gate, while the age and deletion views are made
// on entry and dropped on leaving.
void CloudPhaseView::showScreen(Screen screen, const CloudGateState& s) {
    const Screen before = screen_;
    screen_ = screen;
    switch (screen) {
        case Screen::library:
            stack_->setCurrentWidget(library_);
            break;
        case Screen::wordmark:
            stack_->setCurrentWidget(wordmark_);
            break;
        case Screen::nothing:
            stack_->setCurrentWidget(nothing_);
            break;
        case Screen::signIn:
            // Offline can still lead here, when the cached record is absent or age-blocked. The
            // connection message then takes the place of the model's own notice.
            signIn_->setNotice(s.phase == CloudPhase::offline
                                   ? std::optional(fromStd(std::string(CloudAPI::couldNotReach)))
                                   : cloud_.notice());
            signIn_->setSigningIn(signingIn_);
            signIn_->setHasFolderLibrary(LibraryLocation::hasBookmarkedFolder(defaults_));
            stack_->setCurrentWidget(signIn_);
            break;
        case Screen::age:
            // Each visit starts from an empty form.
            if (!age_ || before != Screen::age) {
                if (age_) age_->deleteLater();
                age_ = new AgeView([this](int month, int year, bool euUk) {
                    return cloud_.confirmAge(month, year, euUk);
                });
                stack_->addWidget(age_);
            }
            stack_->setCurrentWidget(age_);
            break;
        case Screen::moveIn:
            moveIn_->setValues(moveInValues(librarySongCount(), *mover_));
            stack_->setCurrentWidget(moveIn_);
            break;
        case Screen::deleting:
            // Entering builds a new view; staying only hands it the newer record, so the view on
            // show is not replaced under the user.
            if (!deleting_ || before != Screen::deleting) {
                if (deleting_) deleting_->deleteLater();
                deleting_ = makeSettingsView();
                stack_->addWidget(deleting_);
            } else if (s.me) {
                deleting_->setMe(*s.me);
            }
            stack_->setCurrentWidget(deleting_);
            break;
    }
    // Runs after the stack has moved on to another screen. Clearing the pointer makes the next
    // visit build a fresh form.
    if (before == Screen::age && screen != Screen::age && age_) {
        age_->deleteLater();
        age_ = nullptr;
    }
    if (before == Screen::deleting && screen != Screen::deleting && deleting_) {
        deleting_->deleteLater();
        deleting_ = nullptr;
    }
}

// Needs a record in cloud_.me(), which it dereferences. The deletion screen is chosen only when
// there is one, and updateSheet() checks before calling.
AccountSettingsView* CloudPhaseView::makeSettingsView() {
    return new AccountSettingsView(*cloud_.me(), cloud_.accountActions(), moveInSettings(),
                                   settingsPage());
}

std::optional<QUrl> CloudPhaseView::settingsPage() const {
    const auto base = CloudAPI::baseURL(defaults_);
    if (!base) return std::nullopt;
    return AccountEmailsSection::settingsPageURL(*base);
}

// Brings the dialog in line with the showing flag. It may run on every evaluation: an open sheet
// that still fits is kept, and one is rebuilt only when the record has appeared or gone since it
// was made.
void CloudPhaseView::updateSheet() {
    const bool wanted = models_.opening.cloudUI().showingAccountSettings();
    if (!wanted) {
        if (sheet_) {
            QDialog* sheet = sheet_;
            // The member is cleared and the connection cut before close(), because closing emits
            // finished.
            sheet_ = nullptr;
            sheet->disconnect(this);
            sheet->close();
            sheet->deleteLater();
        }
        return;
    }
    if (sheet_) {
        // The sheet shows the model's record as it is now; without one it is empty.
        if (sheetView_ && cloud_.me()) {
            sheetView_->setMe(*cloud_.me());
            return;
        }
        if (!sheetView_ && !cloud_.me()) return;
        // Without this, close() would emit finished and clear the showing flag, and the sheet
        // built below would be taken down again by the next evaluation.
        sheet_->disconnect(this);
        sheet_->close();
        sheet_->deleteLater();
        sheet_ = nullptr;
    }
    sheet_ = new QDialog(this);
    sheet_->setObjectName(QStringLiteral("accountSheet"));
    sheet_->setWindowTitle(QStringLiteral("Account settings"));
    sheet_->setWindowModality(Qt::WindowModal);
    sheet_->setMinimumSize(sheetMinimumWidth, sheetMinimumHeight);
    auto* layout = new QVBoxLayout(sheet_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (cloud_.me()) {
        sheetView_ = makeSettingsView();
        layout->addWidget(sheetView_, 1);
        auto* box = new QDialogButtonBox(QDialogButtonBox::Ok);
        box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Done"));
        box->setContentsMargins(12, 8, 12, 12);
        // Done only clears the flag; the sheet itself goes when updateSheet() next finds it
        // unwanted.
        connect(box, &QDialogButtonBox::accepted, this,
                [this] { models_.opening.setShowingAccountSettings(false); });
        layout->addWidget(box);
    } else {
        sheetView_ = nullptr;
        layout->addStretch(1);
    }
    // Closed by any means, the flag follows.
    connect(sheet_, &QDialog::finished, this,
            [this] { models_.opening.setShowingAccountSettings(false); });
    // open() returns at once, unlike exec(), so the evaluation can finish while the sheet is up.
    sheet_->open();
}

// Reacts only to the step into the active state. Going from inactive to active refreshes the
// account and syncs; going inactive does neither.
void CloudPhaseView::applicationStateChanged(Qt::ApplicationState state) {
    const Qt::ApplicationState before = applicationState_;
    applicationState_ = state;
    if (state == Qt::ApplicationActive && before != Qt::ApplicationActive) {
        cloud_.refresh();
        syncer_->syncNow();
    }
}

// Asks for a song's recordings when it is selected. Nothing happens without a running sync, for a
// selection that is not a song, or when the song's file has no path relative to the open library.
void CloudPhaseView::selectionChanged() {
    const auto& selection = models_.selection.selection();
    if (!syncer_->sync() || !selection || selection->kind() != SidebarItem::Kind::song) return;
    const SongNode* song = model_.snapshot().song(selection->id());
    if (!song || !model_.library()) return;
    const auto path = model_.library()->relativePath(song->url);
    if (!path || !syncer_->sync()) return;
    syncer_->fetchRecordings(syncer_->sync(), *path);
}

// ---- Move-in ----

std::optional<fs::path> CloudPhaseView::moveInSource() const {
    std::optional<fs::path> open;
    if (model_.library()) open = model_.library()->root();
    // Qualified because the member function of the same name would otherwise hide the free one.
    return cadrillo::moveInSource(open, LibraryLocation::bookmarkedFolder(defaults_));
}

int CloudPhaseView::librarySongCount() const {
    return static_cast<int>(model_.snapshot().allSongs().size());
}

// No move-in is offered while a folder library is in use, or when there is neither a remembered
// folder nor another source.
std::optional<MoveInSettings> CloudPhaseView::moveInSettings() {
    if (models_.opening.cloudUI().usingFolderLibrary()) return std::nullopt;
    if (!LibraryLocation::hasBookmarkedFolder(defaults_) && !moveInSource()) return std::nullopt;
    return MoveInSettings{mover_.get(), [this] { startMoveInFromSettings(); }};
}

// Translates the runner's state for the screen. Idle leaves just the song count, and a failure
// carries its message without any progress.
MoveInView::Values CloudPhaseView::moveInValues(int songCount, const MoveInRunner& runner) {
    using Kind = MoveInRunner::State::Kind;
    const auto& state = runner.state();
    MoveInView::Values values;
    values.songCount = songCount;
    switch (state.kind) {
        case Kind::idle:
            break;
        case Kind::running:
            values.progress = state.progress;
            break;
        case Kind::finished:
            // A finished run still carries a progress value, a default one, with the number of
            // skipped items beside it.
            values.progress = MoveInProgress{};
            values.finishedSkipped = state.outcome.skipped;
            break;
        case Kind::failed:
            values.error = fromStd(state.message);
            break;
    }
    return values;
}

void CloudPhaseView::startMoveIn() {
    const auto source = moveInSource();
    if (!source || !cloud_.me()) return;
    const QPointer<CloudModel> cloud(&cloud_);
    // Only a run that skipped nothing marks the move-in as done. With 3 skipped the phase stays,
    // and the screen can show the result until the user goes on. The guarded pointer covers a
    // model destroyed before the run ends.
    mover_->start(*source, cloud_.me()->user.id, [cloud](const MoveInOutcome& outcome) {
        if (outcome.skipped == 0 && cloud) cloud->setMoveInDone(true);
    });
}

// Prefers the remembered folder, whereas moveInSource() puts an open folder library first. The end
// of the run refreshes the library watch and leaves the move-in flag alone, whatever was skipped.
void CloudPhaseView::startMoveInFromSettings() {
    std::optional<fs::path> source;
    if (LibraryLocation::hasBookmarkedFolder(defaults_))
        source = LibraryLocation::bookmarkedFolder(defaults_);
    if (!source) source = moveInSource();
    if (!source || !cloud_.me()) return;
    const QPointer<LibraryWatch> watch(&models_.watch);
    mover_->start(*source, cloud_.me()->user.id, [watch](const MoveInOutcome&) {
        if (watch) watch->refresh();
    });
}

// Ends the move-in without asking when there is nothing to bring in. It waits until start-up is
// over, and evaluate() calls again when isStarting flips. Songs already in the library keep the
// screen up.
void CloudPhaseView::skipEmptyMoveIn() {
    if (models_.opening.isStarting() || librarySongCount() != 0) return;
    const auto source = moveInSource();
    // With no folder to read there is nothing to list, so the step is done at once.
    if (!source) {
        cloud_.setMoveInDone(true);
        return;
    }
    // Copied now and compared when the listing returns: leaving the screen raises the member, and
    // the two no longer match.
    const std::uint64_t generation = moveInGeneration_;
    // Off the main thread; the listing never follows a link out of the folder.
    runInBackground(
        pool_, this, TaskPriority::utility,
        [folder = *source] { return LibraryOpening::holdsSongs(folder); },
        [this, generation](Outcome<bool> outcome) {
            // A listing that failed does not count as an empty folder, so the screen stays and the
            // user decides.
            if (generation != moveInGeneration_ || outcome.failed()) return;
            if (!*outcome.value) cloud_.setMoveInDone(true);
        });
}

// The flag reaches the sign-in screen through showScreen(), hence a schedule() on both sides. It
// is cleared when the future finishes, without looking at the result; the outcome shows in the
// model's phase and notice.
void CloudPhaseView::signIn(CloudSignInMethod method) {
    signingIn_ = true;
    schedule();
    whenFinished(cloud_.signIn(method), this, [this] {
        signingIn_ = false;
        schedule();
    });
}

void CloudPhaseView::useFolderLibrary() {
    models_.opening.useFolderLibrary();
}

}  // namespace cadrillo
