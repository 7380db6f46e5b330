/*
 * Shows either a menu button or a busy bar in the same row and passes the chosen kind of bounce to
 * the clip operations. What is visible and enabled is derived in sync from the model and the
 * operations, with no copy of that state kept here. Apart from construction and the opening of the
 * menu, nothing in the class calls sync, so the owner has to call it when a bounce starts or ends
 * or the session changes.
 */
#include "app/multitrack/views/DAWBounceMenu.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>

#include "app/kit/Color.h"
#include "app/kit/FileDialogFolder.h"
#include "app/kit/SymbolIcons.h"
#include "app/library/LibraryModels.h"
#include "app/multitrack/DAWClipOperations.h"
#include "app/multitrack/DAWModel.h"
#include "core/multitrack/DAWBounce.h"

namespace cadrillo {

// The button must stay declared before the menu, which takes it as parent in the initializer list.
DAWBounceMenu::DAWBounceMenu(DAWModel& model, DAWClipOperations& operations, LibraryModels& models,
                             std::function<std::string()> songTitle, QWidget* parent)
    : QWidget(parent),
      model_(model),
      operations_(operations),
      models_(models),
      songTitle_(std::move(songTitle)),
      button_(new QToolButton),
      progress_(new QProgressBar),
      menu_(new QMenu(button_)) {
    setObjectName("bounceMenu");
    setToolTip("Render the whole session to audio");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    button_->setObjectName("bounceButton");
    button_->setText("Bounce");
    button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button_->setPopupMode(QToolButton::InstantPopup);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setMenu(menu_);
    row->addWidget(button_);
    progress_->setObjectName("bouncing");
    // An empty range makes Qt show a moving busy bar instead of a percentage.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedSize(44, 6);
    progress_->setAccessibleName("Bouncing");
    row->addWidget(progress_, 0, Qt::AlignVCenter);
    toTake_ = menu_->addAction("Bounce to Take");
    export_ = menu_->addAction("Export WAV…");
    connect(toTake_, &QAction::triggered, this, &DAWBounceMenu::bounceToTake);
    connect(export_, &QAction::triggered, this, &DAWBounceMenu::exportWAV);
    connect(menu_, &QMenu::aboutToShow, this, &DAWBounceMenu::sync);
    Color::followTone(this, [this] {
        button_->setIcon(SymbolIcons::icon("square.and.arrow.down", 13, Color::ink()));
    });
    sync();
}

void DAWBounceMenu::sync() {
    const bool bouncing = model_.transport().bouncing();
    button_->setVisible(!bouncing);
    progress_->setVisible(bouncing);
    // Switches off the whole widget, both menu items included. Bounce to Take has the further
    // condition below, while export needs only the model's session.
    setEnabled(!bouncing && model_.session().has_value());
    toTake_->setEnabled(operations_.hasSession());
}

void DAWBounceMenu::bounceToTake() {
    // The bounce is the application's: it is filed, and the library read again, with the
    // menu and its page gone.
    operations_.bounceToTake();
}

void DAWBounceMenu::exportWAV() {
    const auto& session = model_.session();
    if (!session) return;
    // A second call brings the open dialog forward. The QPointer turns null once the dialog has
    // deleted itself, so the next call makes a new one.
    if (dialog_) {
        dialog_->raise();
        return;
    }
    auto* dialog = new QFileDialog(window());
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(FileDialogFolder::filter(QStringLiteral("WAV audio"), {"wav"}));
    // A typed name without a suffix gets one: "mix" is returned as "mix.wav".
    dialog->setDefaultSuffix("wav");
    dialog->setDirectory(FileDialogFolder::start(QStandardPaths::MusicLocation));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The song's title is asked for now, so a rename since construction shows in the suggested
    // name.
    dialog->selectFile(
        QString::fromStdString(DAWBounce::exportName(songTitle_(), session->name, "wav")));
    DAWClipOperations* operations = &operations_;
    // The receiver is the operations object and the lambda does not capture this. As the dialog
    // belongs to the window, an accepted file is still exported if the menu has been destroyed by
    // then.
    connect(dialog, &QFileDialog::fileSelected, &operations_, [operations](const QString& file) {
        if (file.isEmpty()) return;
        operations->exportBounce(std::filesystem::path(file.toStdString()));
    });
    dialog_ = dialog;
    dialog->open();
}

}  // namespace cadrillo
