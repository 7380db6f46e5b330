/*
 * Runs the open panel with a real dialog and answers it as a user would. run() does not return
 * until the dialog is closed, so each answer is queued before the call and acts from inside the
 * dialog's event loop. The paths that run() returns are then compared, order included.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "app/kit/FileDialogOpenPanel.h"
#include "app/testing/ShellFixture.h"
#include "core/testing/TestNames.h"

using namespace cadrillo;

namespace {

// Answers the panel once it is up: types the names into its file name field and opens,
// or cancels when there are none.
void answerPanel(QApplication& app, QString names) {
    // The names are captured by value, since answerPanel has returned by the time the timer fires.
    QTimer::singleShot(0, &app, [&app, names] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // The dialog is not up yet, so the same answer is queued again for a later turn.
        if (!dialog) return answerPanel(app, names);
        EXPECT_EQ(dialog->windowTitle(), "Import from the Web");
        auto* message = dialog->findChild<QLabel*>("panelMessage");
        EXPECT_TRUE(message && message->text() == "Choose the files.");
        if (names.isEmpty()) return dialog->reject();
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(names);
        // accept is protected in QFileDialog, so it is invoked by name; queued, it runs after this
        // callback has returned.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
}

TEST(FileDialogOpenPanel, ChoosesPackageFoldersAndZipsTogetherInOrder) {
    testsupport::WidgetApplication gui;
    QApplication& app = gui.app();
    TempDir dir;
    fs::create_directories(dir / "Song.cwso");
    fs::create_directories(dir / "Album.cwal");
    writeFile(dir / "backup.zip", "PK");

    OpenPanel::Request request;
    request.title = "Import from the Web";
    request.message = "Choose the files.";
    request.fileExtensions = {"cwpr", "cwal", "cwso", "zip"};
    request.canChooseFolders = true;
    request.allowsMultipleSelection = true;

    FileDialogOpenPanel panel;
    const QString folder = QString::fromStdString(dir.path().string());
    // Quotes separate several names in the field. Song comes before Album, so a sorted result
    // would fail.
    answerPanel(app, "\"" + folder + "/Song.cwso\" \"" + folder + "/Album.cwal\" \"" + folder +
                         "/backup.zip\"");
    const auto chosen = panel.run(request);
    EXPECT_EQ(chosen,
              (std::vector<fs::path>{dir / "Song.cwso", dir / "Album.cwal", dir / "backup.zip"}));

    answerPanel(app, "");
    EXPECT_TRUE(panel.run(request).empty());

    // One folder alone is chosen, not opened.
    answerPanel(app, "\"" + folder + "/Song.cwso\"");
    EXPECT_EQ(panel.run(request), std::vector<fs::path>{dir / "Song.cwso"});
}

}  // namespace
