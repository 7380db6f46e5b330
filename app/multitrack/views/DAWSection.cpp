/*
 * Owns the model of one song's sessions and the views built on it, and decides which views show. A
 * show, or a new song while visible, leads to makeModel, which replaces the model, the operations
 * and the views together; from then on the model's changed signal drives sync, which updates or
 * hides each part. While a recording is running the replacement is put off: remakeWhenIdle_ stays
 * set and sync keeps calling finishRecordingFirst until the transport is idle. Views and
 * operations hold references to the model, so they have to go before it.
 */
#include "app/multitrack/views/DAWSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include "app/base/AppClock.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SymbolIcons.h"
#include "app/library/LibraryModels.h"
#include "app/multitrack/DAWClipOperations.h"
#include "app/multitrack/DAWModel.h"
#include "app/multitrack/views/DAWLanes.h"
#include "app/multitrack/views/DAWRegionEditor.h"
#include "app/multitrack/views/DAWSessionPicker.h"
#include "app/multitrack/views/DAWTransport.h"

namespace cadrillo {

namespace {

constexpr std::chrono::seconds noticeTime{4};

QLabel* mutedLabel(double size) {
    auto* label = new QLabel;
    QFont font = label->font();
    font.setPointSizeF(size);
    label->setFont(font);
    label->setWordWrap(true);
    Color::setTextColor(label, Color::mutedInk());
    return label;
}

// A row of a symbol and a muted text.
QWidget* symbolRow(std::string_view symbol, QLabel* text) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel;
    icon->setPixmap(SymbolIcons::symbol(symbol, 13, Color::mutedInk()));
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

}  // namespace

DAWSection::DAWSection(LibraryModels& models, std::filesystem::path song,
                       std::optional<UUID> songID, QWidget* header, QWidget* parent)
    : QWidget(parent), models_(models), song_(std::move(song)), songID_(songID) {
    setObjectName("dawSection");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (header) column->addWidget(header);
    loading_ = new QLabel("Loading…");
    loading_->setObjectName("dawLoading");
    Color::setTextColor(loading_, Color::mutedInk());
    column->addWidget(loading_);
    body_ = new QWidget;
    body_->setObjectName("dawBody");
    // Given its parent here, the layout installs itself on body_. It stays for the section's whole
    // life, while makeModel empties and refills it.
    new QVBoxLayout(body_);
    body_->layout()->setContentsMargins(0, 0, 0, 0);
    body_->layout()->setSpacing(10);
    body_->hide();
    column->addWidget(body_);
    connect(&models_.cloudUI, &CloudUIState::accountLibraryReadyChanged, this, &DAWSection::sync);
    connect(&models_.texts, &LibraryTexts::refreshTokenChanged, this, [this] {
        if (model_) model_->sessionList().loadSessions();
    });
}

std::optional<DAWEditorFocus> DAWSection::editing() const {
    // The focus is made anew for each request from the current model, so undo and redo don't hold
    // on to one that makeModel has replaced.
    if (!model_ || !operations_) return std::nullopt;
    return DAWEditorFocus(*model_, *operations_);
}

std::optional<std::string> DAWSection::undoName() const {
    const auto session = editing();
    return session ? session->undoName() : std::nullopt;
}

std::optional<std::string> DAWSection::redoName() const {
    const auto session = editing();
    return session ? session->redoName() : std::nullopt;
}

void DAWSection::undo() {
    if (auto session = editing()) session->perform(EditAction::undo);
}

void DAWSection::redo() {
    if (auto session = editing()) session->perform(EditAction::redo);
}

DAWSection::~DAWSection() {
    // The waiting callback would otherwise be left pointing at a model that is about to go.
    if (noticeWait_) noticeWait_->cancel();
    if (model_) model_->transport().stop();
    // The views go before the model they hold.
    delete body_;
}

void DAWSection::setSong(std::filesystem::path song, std::optional<UUID> songID) {
    // Only another path counts as another song. A hidden section just stores it, since the next
    // show calls makeModel anyway.
    if (song == song_) return;
    song_ = std::move(song);
    songID_ = songID;
    if (isVisible()) makeModel();
}

void DAWSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    makeModel();
}

void DAWSection::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Playback doesn't go on behind a hidden section; the model itself stays until the next show.
    if (model_) model_->transport().stop();
}

void DAWSection::makeModel() {
    if (!models_.model.library()) return;
    if (model_) {
        // A recording is stopped and filed (into the song wherever it now lives) before its
        // model goes; the new model is made once it has.
        if (model_->transport().recordPhase() != DAWRecordPhase::idle) {
            remakeWhenIdle_ = true;
            finishRecordingFirst();
            return;
        }
        model_->transport().stop();
    }
    remakeWhenIdle_ = false;
    auto model = DAWModel::make(models_.model, song_, songID_);
    // When no model can be made, the old one and its views stay in place, which is why nothing is
    // torn down before this point.
    if (!model) return;
    // The views of the old model go first: they hold references to it.
    QLayout* layout = body_->layout();
    // takeAt hands over the item but not its widget, so both are deleted.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    regionEditor_ = nullptr;
    // The pending callback belongs to the old model's notice. Clearing shownNotice_ as well lets
    // the new model show the same text with a full wait of its own.
    if (noticeWait_) noticeWait_->cancel();
    shownNotice_.reset();
    // The operations were built on the old model, so they go before the assignment below releases
    // it.
    operations_.reset();
    model_ = std::move(model);
    operations_ = std::make_unique<DAWClipOperations>(*model_);

    picker_ = new DAWSessionPicker(*model_);
    layout->addWidget(picker_);
    layout->addWidget(new DAWTransport(*model_, *operations_, models_, metronome_, this));
    warning_ = mutedLabel(12);
    warning_->setObjectName("dawWarning");
    warningBox_ = symbolRow("exclamationmark.triangle", warning_);
    warningBox_->layout()->setContentsMargins(12, 12, 12, 12);
    warningBox_->setAutoFillBackground(true);
    QPalette ground = warningBox_->palette();
    ground.setColor(QPalette::Window, Color::cardFill());
    warningBox_->setPalette(ground);
    layout->addWidget(warningBox_);
    soundWarning_ = mutedLabel(12);
    soundWarning_->setObjectName("dawSoundWarning");
    soundBox_ = symbolRow("speaker.slash", soundWarning_);
    layout->addWidget(soundBox_);
    lanes_ = new DAWLanes(*model_, *operations_);
    lanes_->setLibrary(models_);
    layout->addWidget(lanes_);

    empty_ = new QWidget;
    empty_->setObjectName("dawEmpty");
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setContentsMargins(0, 8, 0, 8);
    emptyColumn->setSpacing(8);
    emptyMessage_ = mutedLabel(14);
    emptyColumn->addWidget(emptyMessage_);
    auto* create = new QPushButton("New Session");
    create->setObjectName("newSession");
    create->setDefault(true);
    QPalette tint = create->palette();
    tint.setColor(QPalette::Button, PageAccent::of(this));
    // The dark ink reads on an accent fill.
    tint.setColor(QPalette::ButtonText, Color::ground());
    create->setPalette(tint);
    // The button is deleted with the other views before its model is replaced, so the plain
    // pointer holds for as long as it can be clicked.
    DAWModel* daw = model_.get();
    connect(create, &QPushButton::clicked, this, [daw] { daw->sessionList().createSession(); });
    emptyColumn->addWidget(create, 0, Qt::AlignLeft);
    layout->addWidget(empty_);

    notice_ = mutedLabel(12);
    notice_->setObjectName("dawNotice");
    layout->addWidget(notice_);

    connect(model_.get(), &DAWModel::changed, this, &DAWSection::sync);
    loading_->hide();
    body_->show();
    // Comes after all the views exist, because sync uses their pointers unchecked. The load
    // follows last, so the changes it signals already reach sync.
    sync();
    model_->sessionList().loadSessions();
}

void DAWSection::finishRecordingFirst() {
    // Called once by makeModel and then by each sync while the remake is pending. A count-in or a
    // take is told to stop, other phases are left to run on, and idle queues the new model.
    switch (model_->transport().recordPhase()) {
        case DAWRecordPhase::idle:
            // Cleared before queuing, so another sync in the meantime doesn't queue a second
            // remake.
            remakeWhenIdle_ = false;
            // Not from inside the signal of the model it replaces; what the recording's end
            // had to say stays on show.
            QMetaObject::invokeMethod(
                this,
                [this, notice = model_->notice()] {
                    // If the section was hidden meanwhile, the next show makes the model instead.
                    if (!isVisible()) return;
                    makeModel();
                    if (model_ && notice) model_->setNotice(notice);
                },
                Qt::QueuedConnection);
            return;
        case DAWRecordPhase::countingIn:
        case DAWRecordPhase::recording:
            model_->transport().stop();
            return;
        default:
            return;
    }
}

void DAWSection::sync() {
    if (!model_) return;
    if (remakeWhenIdle_) finishRecordingFirst();
    picker_->sync();
    const DAWModel& model = *model_;
    // A load error outranks a session: the warning shows and the lanes stay hidden even if one is
    // held.
    const bool open = !model.loadError() && model.session();
    warningBox_->setVisible(model.loadError().has_value());
    if (model.loadError()) warning_->setText(QString::fromStdString(*model.loadError()));
    soundBox_->setVisible(open && model.soundError());
    if (open && model.soundError())
        soundWarning_->setText(QString::fromStdString(
            "Some sounds didn't load, so their lanes are quiet: " + *model.soundError()));
    if (open) lanes_->sync();
    lanes_->setVisible(open);
    // Only for a song with no sessions at all. If some are listed but none is open, neither the
    // lanes nor this message shows.
    empty_->setVisible(!model.loadError() && !model.session() &&
                       model.sessionList().sessions().empty());
    emptyMessage_->setText(models_.cloudUI.accountLibraryReady() ? emptyText
                                                                 : emptyTextWithoutAccount);
    showRegionEditor(open);
    showNotice();
}

// One panel per opened region: another region, or the same one back after it was gone,
// starts afresh.
void DAWSection::showRegionEditor(bool open) {
    const std::optional<UUID>& clip = model_->editing();
    // The order of the tests matters: `open` ensures there is a session before its clips are read,
    // and `clip` is checked before it is dereferenced. A clip that has left the session counts as
    // closed.
    const bool shown = open && clip &&
                       std::ranges::any_of(model_->session()->clips,
                                           [&](const DAWClip& c) { return c.id == *clip; });
    // `!shown` comes first because clip may be empty, and only a shown clip is safe to compare.
    if (regionEditor_ && (!shown || regionEditor_->clip() != *clip)) {
        // Its close button may be what brought us here.
        regionEditor_->hide();
        regionEditor_->deleteLater();
        regionEditor_ = nullptr;
    }
    if (!shown) return;
    if (!regionEditor_) {
        regionEditor_ = new DAWRegionEditor(*model_, *clip, key_);
        // The cast holds because the constructor gave body_ a QVBoxLayout. The index is looked up
        // so the panel sits directly under the lanes, above the empty message and the notice.
        auto* column = static_cast<QVBoxLayout*>(body_->layout());
        column->insertWidget(column->indexOf(lanes_) + 1, regionEditor_);
    }
    regionEditor_->sync();
}

void DAWSection::showNotice() {
    const auto& notice = model_->notice();
    notice_->setVisible(notice.has_value());
    // sync runs at every model change, so an unchanged notice must leave its wait alone;
    // restarting it each time could keep the text up for good.
    if (notice == shownNotice_) return;
    shownNotice_ = notice;
    if (noticeWait_) noticeWait_->cancel();
    if (!notice) return;
    notice_->setText(QString::fromStdString(*notice));
    DAWModel* model = model_.get();
    noticeWait_ = model_->clock()->singleShot(noticeTime, this, [this, model] {
        // The pointer is compared before it is used, so a callback from a replaced model does
        // nothing.
        if (model_.get() != model) return;
        // Reset first, so a sync set off by clearing the notice finds both empty and returns
        // before it would cancel the wait now running. The same text can also be shown again
        // later.
        shownNotice_.reset();
        model->setNotice(std::nullopt);
    });
}

}  // namespace cadrillo
