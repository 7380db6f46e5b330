#include "app/window/LibraryRootView.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "app/analysis/StemSplitModel.h"
#include "app/base/ThemeTone.h"
#include "app/drums/DrumsModel.h"
#include "app/export/views/PackageExporter.h"
#include "app/kit/Color.h"
#include "app/kit/DetailView.h"
#include "app/kit/EmptyDetail.h"
#include "app/kit/LegalDocument.h"
#include "app/kit/PageAccent.h"
#include "app/kit/StillLoadingLabel.h"
#include "app/library/LibraryModels.h"
#include "app/metronome/ClickFollowsSong.h"
#include "app/metronome/MetronomeModel.h"
#include "app/metronome/views/MetronomeCircle.h"
#include "app/metronome/views/MetronomePanelLayer.h"
#include "app/parts/PartsModel.h"
#include "app/player/NowPlayingModel.h"
#include "app/player/views/FullPlayer.h"
#include "app/player/views/MiniPlayer.h"
#include "app/shell/MacStartupView.h"
#include "app/shell/MainWindow.h"
#include "app/tabs/TabsModel.h"
#include "app/takes/TakesModel.h"
#include "app/tuner/views/TunerPanelLayer.h"
#include "app/tuner/views/TunerViewSlots.h"
#include "app/window/ImportDropZone.h"
#include "app/window/LegalDocumentView.h"
#include "app/window/LoadingCymbal.h"
#include "app/window/OnboardingView.h"
#include "app/window/SearchResultsView.h"
#include "app/window/SidebarView.h"
#include "app/window/WindowNotice.h"
#include "core/library/SongNode.h"

namespace cadrillo {

namespace {

// The window behind the full player painted over the player, at an opacity, while the
// player slides.
class SlideVeil : public QWidget {
  public:
    SlideVeil(QPixmap backdrop, QWidget* over, QWidget* parent)
        : QWidget(parent), backdrop_(std::move(backdrop)), over_(over) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setOpacity(double opacity) {
        opacity_ = opacity;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!over_ || opacity_ <= 0) return;
        QPainter painter(this);
        painter.setClipRect(over_->geometry());
        painter.setOpacity(opacity_);
        painter.drawPixmap(0, 0, backdrop_);
    }

  private:
    QPixmap backdrop_;
    QPointer<QWidget> over_;
    double opacity_ = 0;
};

}  // namespace

void LibraryRootView::install() {
    MainWindow::setRootContentFactory([](const ViewEnvironment& environment, QWidget* parent) {
        return new LibraryRootView(environment, parent);
    });
    DetailView::registerPage(
        DetailView::PageKind::searchResults,
        [](const ViewEnvironment& environment, const DetailView::Item&, QWidget* parent) {
            return new SearchResultsView(environment.models->model, environment.models->selection,
                                         parent);
        });
    EmptyDetail::setDropZoneFactory([](LibraryImports& imports, QWidget* parent) {
        return new ImportDropZone(imports, parent);
    });
    setLegalDocumentViewFactory([](LegalDocument document, QWidget* parent) {
        return new LegalDocumentView(document, std::nullopt, parent);
    });
    StillLoadingLabel::setMarkFactory([](double size, QWidget* parent) {
        return new LoadingCymbal(size, Color::defaultAccent(), parent);
    });
}

const char* LibraryRootView::contentName(const QWidget* content) {
    const auto* root = qobject_cast<const LibraryRootView*>(content);
    if (!root) return "other";
    switch (root->content()) {
        case Content::startup:
            return "startup";
        case Content::ground:
            return "ground";
        case Content::onboarding:
            return "onboarding";
        case Content::split:
            return "library";
    }
    return "other";
}

LibraryRootView::LibraryRootView(const ViewEnvironment& environment, QWidget* parent)
    : QStackedWidget(parent), environment_(environment) {
    LibraryModels& models = *environment_.models;
    // The alerts, in the order they are asked in: one at a time, the first that has a
    // text first.
    addAlert(QStringLiteral("Player"), environment_.nowPlaying);
    addAlert(QStringLiteral("Couldn't split into parts"), environment_.stems);
    addAlert(QStringLiteral("Parts"), environment_.parts, &PartsModel::errorTitle);
    addAlert(QStringLiteral("Drums"), environment_.drums);
    addAlert(QStringLiteral("Recording"), environment_.takes, &TakesModel::errorTitle);
    addAlert(QStringLiteral("Metronome"), environment_.metronome);
    errors_.push_back({QStringLiteral("Something went wrong"),
                       [&models] { return models.model.errorMessage(); },
                       [&models] { models.model.setErrorMessage(std::nullopt); },
                       {},
                       {},
                       {}});
    connect(&models.model, &AppModel::errorMessageChanged, this, &LibraryRootView::presentAlert);
    // Said here, where a start from a menu shows it, not only on the standard error.
    errors_.push_back({QStringLiteral("This library could open twice"),
                       [&models] { return models.opening.guardNotice(); },
                       [&models] { models.opening.setGuardNotice(std::nullopt); },
                       {},
                       {},
                       {}});
    connect(&models.opening, &LibraryOpening::guardNoticeChanged, this,
            &LibraryRootView::presentAlert);
    // Drum files are read again on their next use after a refresh of the library.
    if (environment_.drums)
        connect(&models.texts, &LibraryTexts::refreshTokenChanged, environment_.drums,
                &DrumsModel::clearGrids);
    // Tabs are read again after a refresh, keeping their cursors and unchanged histories.
    if (environment_.tabs)
        connect(&models.texts, &LibraryTexts::refreshTokenChanged, environment_.tabs,
                &TabsModel::forgetStates);

    for (const auto signal :
         {&LibraryOpening::isStartingChanged, &LibraryOpening::launchHoldChanged,
          &LibraryOpening::startupCappedChanged})
        connect(&models.opening, signal, this, &LibraryRootView::decide);
    connect(&models.model, &AppModel::libraryChanged, this, &LibraryRootView::decide);
    connect(&models.model, &AppModel::outlineChanged, this, &LibraryRootView::decide);
    connect(&models.model, &AppModel::libraryChanged, this, &LibraryRootView::restartWatch);
    // The library opens after the window shows, and recordings can only be filed into one.
    connect(&models.model, &AppModel::libraryChanged, this, [this] {
        if (isVisible()) recoverRecordings();
    });
    connect(&models.selection, &LibrarySelection::selectionChanged, this,
            &LibraryRootView::followSelection);
    // The click follows the selected song and the changes of its record.
    if (environment_.metronome)
        new ClickFollowsSong(*environment_.metronome, models.model, models.selection, this);
    connect(&models.model, &AppModel::snapshotChanged, this, &LibraryRootView::followSelection);
    if (environment_.parts)
        connect(environment_.parts, &PartsModel::partsMade, this, &LibraryRootView::showPartsMade);
    if (environment_.nowPlaying)
        connect(environment_.nowPlaying, &NowPlayingModel::showingFullPlayerChanged, this,
                &LibraryRootView::followFullPlayer);
    connect(&models.selection, &LibrarySelection::searchFocusRequestChanged, this, [this] {
        if (sidebar_) sidebar_->focusSearch();
    });
    // Coming back to the application shows what changed meanwhile; becoming active for
    // the first time is no coming back.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this, wasActive = QGuiApplication::applicationState() == Qt::ApplicationActive,
             left = false](Qt::ApplicationState state) mutable {
                if (state != Qt::ApplicationActive) {
                    left = wasActive;
                    return;
                }
                wasActive = true;
                if (!left) return;
                left = false;
                environment_.models->watch.refresh();
            });
    Color::followTone(this);
    decide();
    followSelection();
    restartWatch();
    presentAlert();
    followFullPlayer();
}

LibraryRootView::~LibraryRootView() {
    watch_.request_stop();
}

void LibraryRootView::decide() {
    const LibraryModels& models = *environment_.models;
    Content wanted;
    if (MacStartupView::startupCondition(models.opening))
        wanted = Content::startup;
    else if (!models.model.library() && !models.model.outline())
        wanted = models.opening.isStarting() ? Content::ground : Content::onboarding;
    else
        wanted = Content::split;
    if (decided_ && wanted == content_) return;
    showContent(wanted);
}

void LibraryRootView::showContent(Content content) {
    decided_ = true;
    content_ = content;
    LibraryModels& models = *environment_.models;
    QWidget* made = nullptr;
    sidebar_ = nullptr;
    detail_ = nullptr;
    onboarding_ = nullptr;
    splitter_ = nullptr;
    miniPlayer_ = nullptr;
    notice_ = nullptr;
    circle_ = nullptr;
    tunerButton_ = nullptr;
    toolbar_ = nullptr;
    delete metronomeLayer_;
    metronomeLayer_ = nullptr;
    delete tunerLayer_;
    tunerLayer_ = nullptr;
    switch (content) {
        case Content::startup: {
            auto* startup = new MacStartupView(models.opening, this);
            connect(startup, &MacStartupView::finished, this, &LibraryRootView::decide);
            made = startup;
            break;
        }
        case Content::ground:
            made = new QWidget(this);
            break;
        case Content::onboarding:
            made = onboarding_ =
                new OnboardingView(models.opening, LibraryLocation::processEnvironment(), this);
            break;
        case Content::split: {
            splitter_ = new QSplitter(Qt::Horizontal, this);
            splitter_->setChildrenCollapsible(false);
            splitter_->setHandleWidth(1);
            sidebar_ = new SidebarView(models, environment_.parts, splitter_);
            // The detail pane under the bar of the tuner and the metronome circle, and above
            // the song player's bar; the sidebar has neither.
            auto* column = new QWidget(splitter_);
            auto* stack = new QVBoxLayout(column);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(0);
            toolbar_ = new QWidget(column);
            auto* bar = new QHBoxLayout(toolbar_);
            bar->setContentsMargins(0, 0, 4, 0);
            bar->setSpacing(0);
            bar->addStretch(1);
            tunerButton_ = TunerViewSlots::makeButton(environment_, toolbar_);
            if (tunerButton_) bar->addWidget(tunerButton_, 0, Qt::AlignVCenter);
            if (environment_.metronome) {
                circle_ = new MetronomeCircle(*environment_.metronome, models.selection, toolbar_);
                bar->addWidget(circle_, 0, Qt::AlignVCenter);
            }
            stack->addWidget(toolbar_);
            detail_ = new DetailView(environment_, column);
            packageExporter_ = new PackageExporter(models.exports, models.model, detail_);
            notice_ = new WindowNotice(detail_);
            stack->addWidget(detail_, 1);
            if (environment_.nowPlaying) {
                miniPlayer_ =
                    new MiniPlayer(*environment_.nowPlaying, models.model, models.art, column);
                stack->addWidget(miniPlayer_);
            }
            splitter_->addWidget(sidebar_);
            splitter_->addWidget(column);
            splitter_->setStretchFactor(0, 0);
            splitter_->setStretchFactor(1, 1);
            splitter_->setSizes(
                {SidebarView::idealWidth, std::max(400, width() - SidebarView::idealWidth)});
            made = splitter_;
            break;
        }
    }
    addWidget(made);
    setCurrentWidget(made);
    if (current_) {
        removeWidget(current_);
        current_->deleteLater();
    }
    current_ = made;
    if (content == Content::split) {
        // Over everything, so made after the page.
        if (environment_.metronome) {
            metronomeLayer_ = new MetronomePanelLayer(*environment_.metronome, models.model,
                                                      models.selection, models.records, this);
            if (environment_.tuner)
                TunerPanelLayer::closeEachOther(*environment_.tuner, *environment_.metronome,
                                                *metronomeLayer_);
        }
        tunerLayer_ = TunerViewSlots::makeLayer(environment_, this);
        // Their cards open below the bar, whose buttons stay in sight.
        if (metronomeLayer_) metronomeLayer_->keepBelow(toolbar_);
        if (auto* tuner = qobject_cast<TunerPanelLayer*>(tunerLayer_)) tuner->keepBelow(toolbar_);
    }
    if (fullPlayer_) fullPlayer_->raise();
    update();
}

void LibraryRootView::followSelection() {
    LibraryModels& models = *environment_.models;
    const auto art = models.selection.sidebarArt();
    // The same accent again, as after most changes of the library, repaints nothing.
    PageAccent::set(this, art ? Color::fromRGB(*art) : Color::defaultAccent());
    // A selection with cover art turns the whole application to the neutral tone.
    ThemeTone::shared().setNeutral(art.has_value());
    // The whole window is painted again only when its ground changes: a selection or a
    // library change that keeps it repaints what changed and no more.
    const std::optional<RGBColor> ground = environment_.model->library()
                                               ? std::optional(models.selection.pageBackground())
                                               : std::nullopt;
    if (ground == paintedGround_) return;
    paintedGround_ = ground;
    update();
}

void LibraryRootView::showPartsMade(const UUID& songID, int count) {
    if (count <= 0 || !sidebar_) return;
    sidebar_->openSong(songID);
    if (notice_) notice_->showMessage(WindowNotice::partsMadeText(count));
}

void LibraryRootView::restartWatch() {
    const auto& library = environment_.model->library();
    std::optional<std::filesystem::path> root;
    if (library) root = library->root();
    if (root == watchedRoot_ && watch_.stop_possible() && !watch_.stop_requested()) return;
    watch_.request_stop();
    watch_ = std::stop_source();
    watchedRoot_ = root;
    environment_.models->watch.watchForOutsideChanges(watch_.get_token());
}

template <typename Model>
void LibraryRootView::addAlert(const QString& title, Model* models,
                               std::function<QString(const QString&)> titleFor) {
    if (!models) return;
    const QPointer<Model> weak(models);
    std::function<std::optional<QString>()> action;
    std::function<void()> act;
    if constexpr (requires(Model & m) {
                      m.errorAction();
                      m.actOnError();
                  }) {
        action = [weak]() -> std::optional<QString> {
            return weak ? weak->errorAction() : std::nullopt;
        };
        act = [weak] {
            if (weak) weak->actOnError();
        };
    }
    errors_.push_back(
        {title,
         [weak]() -> std::optional<QString> { return weak ? weak->errorMessage() : std::nullopt; },
         [weak] {
             if (weak) weak->setErrorMessage(std::nullopt);
         },
         std::move(titleFor), std::move(action), std::move(act)});
    connect(models, &Model::errorMessageChanged, this, &LibraryRootView::presentAlert);
}

void LibraryRootView::showEvent(QShowEvent* event) {
    QStackedWidget::showEvent(event);
    if (!event->spontaneous()) recoverRecordings();
}

void LibraryRootView::recoverRecordings() {
    if (!environment_.takes) return;
    QTimer::singleShot(0, environment_.takes, &TakesModel::recoverUnfinishedRecordings);
}

void LibraryRootView::presentAlert() {
    if (alert_) {
        // The models cleared the text that is shown: the alert goes.
        if (alertSource_ && !errors_[*alertSource_].text()) alert_->done(QMessageBox::Cancel);
        return;
    }
    for (std::size_t index = 0; index < errors_.size(); ++index) {
        const auto text = errors_[index].text();
        if (!text) continue;
        auto* box = new QMessageBox(window());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setIcon(QMessageBox::Warning);
        const QString title =
            errors_[index].titleFor ? errors_[index].titleFor(*text) : errors_[index].title;
        box->setWindowTitle(title);
        box->setText(title);
        box->setInformativeText(*text);
        const auto action = errors_[index].action ? errors_[index].action() : std::nullopt;
        QAbstractButton* acting =
            action ? box->addButton(*action, QMessageBox::DestructiveRole) : nullptr;
        box->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
        // The box is as wide as its heading asks, so a short heading would wrap the text
        // below it into a column of a few words: it gets a paragraph's width.
        if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
            grid->addItem(new QSpacerItem(box->fontMetrics().averageCharWidth() * 56, 0),
                          grid->rowCount(), 0, 1, grid->columnCount());
        alert_ = box;
        alertSource_ = index;
        connect(box, &QDialog::finished, this, [this, index, box, acting] {
            alert_ = nullptr;
            alertSource_.reset();
            if (acting && box->clickedButton() == acting)
                errors_[index].act();
            else if (errors_[index].text())
                errors_[index].clear();
            // The next model's text, if any, comes up after this one.
            QTimer::singleShot(0, this, &LibraryRootView::presentAlert);
        });
        // Nothing said blocks Stop: the box leaves the window answering, the take or the
        // play it tells of can be stopped while it is up, and it stays until OK.
        box->setWindowModality(Qt::NonModal);
        box->show();
        return;
    }
}

void LibraryRootView::followFullPlayer() {
    NowPlayingModel* player = environment_.nowPlaying;
    if (!player || !environment_.metronome) return;
    const bool wanted = player->showingFullPlayer();
    if (wanted == (fullPlayer_ && !fullPlayer_->property("leaving").toBool())) return;
    // A new player starts below; one still sliding in turns back from where it is.
    const bool sliding =
        fullPlayerSlide_ && fullPlayerSlide_->state() == QAbstractAnimation::Running;
    const double shown = wanted ? 0.0 : sliding ? fullPlayerSlide_->currentValue().toDouble() : 1.0;
    if (wanted) {
        if (fullPlayer_) fullPlayer_->deleteLater();
        LibraryModels& models = *environment_.models;
        // A take played on its own opens beside its lyrics, which follow it where it is
        // followed; songs open on the player alone.
        const auto panel =
            player->namesTake() ? std::optional(FullPlayer::Panel::lyrics) : std::nullopt;
        fullPlayer_ = new FullPlayer(*player, *environment_.metronome, models.model, models.texts,
                                     models.art, panel, this);
    }
    FullPlayer* full = fullPlayer_;
    if (!full) return;
    full->setProperty("leaving", !wanted);
    full->setGeometry(rect());
    full->show();
    full->raise();
    if (wanted) full->setFocus();
    slideFullPlayer(full, shown, wanted);
}

void LibraryRootView::slideFullPlayer(FullPlayer* full, double from, bool entering) {
    delete fullPlayerVeil_;
    // The window behind as it stands with the player shown or gone: the mini player first.
    if (miniPlayer_) miniPlayer_->setVisible(miniPlayer_->showsBar());
    // The player fades in by the window behind it, painted over it, fading out: an effect
    // on the player would nest with its views' own, which Qt cannot paint.
    auto* veil = new SlideVeil(backdrop(), full, this);
    fullPlayerVeil_ = veil;
    veil->setGeometry(rect());
    veil->show();
    veil->raise();
    const QPointer<FullPlayer> player(full);
    const auto place = [this, player, veil](double shown) {
        if (player) player->move(0, static_cast<int>(std::lround((1 - shown) * height())));
        veil->setOpacity(1 - shown);
    };
    place(from);
    // A spring of response 0.35 s without bounce: eased out over that time.
    constexpr int springMilliseconds = 350;
    auto* slide = new QVariantAnimation(veil);
    fullPlayerSlide_ = slide;
    slide->setStartValue(from);
    slide->setEndValue(entering ? 1.0 : 0.0);
    slide->setDuration(springMilliseconds);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide, &QVariantAnimation::valueChanged, veil,
            [place](const QVariant& value) { place(value.toDouble()); });
    connect(slide, &QAbstractAnimation::finished, veil, [player, veil, entering] {
        veil->deleteLater();
        if (player && !entering) player->deleteLater();
    });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

QPixmap LibraryRootView::backdrop() {
    QPixmap picture(size() * devicePixelRatioF());
    picture.setDevicePixelRatio(devicePixelRatioF());
    picture.fill(Qt::transparent);
    render(&picture, QPoint(), QRegion(), {});
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || !widget->isVisible() || qobject_cast<FullPlayer*>(widget) ||
            widget == fullPlayerVeil_)
            continue;
        widget->render(&picture, widget->pos(), QRegion(), QWidget::DrawChildren);
    }
    return picture;
}

void LibraryRootView::resizeEvent(QResizeEvent* event) {
    QStackedWidget::resizeEvent(event);
    if (fullPlayer_) fullPlayer_->setGeometry(rect());
    if (fullPlayerVeil_) fullPlayerVeil_->setGeometry(rect());
}

void LibraryRootView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor ground = environment_.model->library()
                              ? Color::fromRGB(environment_.models->selection.pageBackground())
                              : Color::ground();
    painter.fillRect(rect(), ground);
}

}  // namespace cadrillo
