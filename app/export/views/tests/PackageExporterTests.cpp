// The package export's save dialog over a real library: the name it offers, the copy it
// writes (compared with diff), the pending edits it waits for, and its failure.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include "app/export/views/PackageExporter.h"
#include "app/testing/ShellFixture.h"
#include "core/library/PackageFolders.h"
#include "core/testing/ToolRun.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;
namespace fs = std::filesystem;

namespace {

// Builds a library with one song, Rain, on disk, opens it in the model and puts an exporter over
// it. The tests change files and press the dialog's buttons, then compare the model's state with
// what lies on disk.
class PackageExporterTest : public ShellTest {
  protected:
    void SetUp() override {
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        rain = folders.createSong("Rain", folders.createProject("Band"), std::nullopt);
        fs::create_directories(rain / "takes");
        writeFile(rain / "takes" / "a.wav", "RIFF");
        writeFile(rain / "lyrics.md", "old words\n");
        // A relative link inside the folder shows whether the export keeps links as links or
        // copies what they point to.
        fs::create_symlink("lyrics.md", rain / "link.md");
        makeModel();
        await(models->opening.open(dir / "Lib", false));
        host.show();
        exporter = new PackageExporter(models->exports, *model, &host);
    }

    PackageRef ref() {
        // Searches the snapshot, not the disk, so it still finds Rain once its folder is deleted.
        // The exception fails the test when the song is missing.
        for (const SongNode* song : model->snapshot().allSongs())
            if (song->title() == "Rain") return PackageRef::song(song->id());
        throw std::runtime_error("no Rain");
    }

    // Asks for the export and waits for the dialog.
    QFileDialog* ask() {
        models->exports.exportPackage(ref());
        settle();
        QCoreApplication::processEvents();
        return exporter->dialog();
    }

    // Types the file name as the user would, then presses Export.
    void typeAndExport(QFileDialog* dialog, const fs::path& file) {
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        // A failed assertion leaves this helper but not the test that called it.
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(file.string()));
        // accept is protected in QFileDialog and public in QDialog; the virtual call through the
        // base still runs the file dialog's own.
        static_cast<QDialog*>(dialog)->accept();
        QCoreApplication::processEvents();
    }

    fs::path rain;
    QWidget host;
    PackageExporter* exporter = nullptr;
};

TEST_F(PackageExporterTest, TheCopyEqualsTheFolderWithTheEditTypedJustBefore) {
    std::optional<std::string> base = "old words\n";
    // The new words reach the disk only if the export runs pending saves before it copies. `base`
    // equals the file's present text, and it is captured by reference, so it has to outlive the
    // callback.
    models->texts.registerPendingSave(UUID::random(), [this, &base] {
        models->texts.saveEditedText("lyrics.md", ref(), "new words\n", base);
    });
    QFileDialog* dialog = ask();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_TRUE(models->exports.exporting());
    EXPECT_EQ(models->exports.exporting()->name, "Rain");
    EXPECT_EQ(dialog->findChild<QLineEdit*>("fileNameEdit")->text(), "Rain");
    EXPECT_EQ(dialog->nameFilters().front(), "Package (*.cwso *.CWSO)");

    const fs::path out = dir / "Out";
    fs::create_directories(out);
    typeAndExport(dialog, out / "Rain copy");
    // The typed name has no extension, so "Rain copy" is expected as "Rain copy.cwso".
    const fs::path copy = out / "Rain copy.cwso";
    ASSERT_TRUE(fs::is_directory(copy));
    // diff prints nothing for equal trees, and --no-dereference compares the links themselves.
    EXPECT_EQ(runTool({"diff", "-r", "--no-dereference", rain.string(), copy.string()}).out, "");
    EXPECT_EQ(readFile(copy / "lyrics.md"), "new words\n");
    EXPECT_TRUE(fs::is_symlink(copy / "link.md"));
    EXPECT_FALSE(model->errorMessage());
    EXPECT_FALSE(models->exports.exporting()) << "closing the dialog ends the request";
}

TEST_F(PackageExporterTest, AFolderRemovedSinceTheLastReloadCannotBeExported) {
    // No reload follows, so the snapshot and the disk disagree from here on.
    fs::remove_all(rain);
    QFileDialog* dialog = ask();
    ASSERT_NE(dialog, nullptr) << "the item is still in the snapshot";
    typeAndExport(dialog, dir / "Copy");
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(model->errorMessage()->startsWith("Couldn't export: "))
        << model->errorMessage()->toStdString();
    EXPECT_FALSE(fs::exists(dir / "Copy.cwso"));
    EXPECT_FALSE(models->exports.exporting());
}

TEST_F(PackageExporterTest, ACancelledDialogEndsTheRequestAndTheNextOneIsNew) {
    QFileDialog* dialog = ask();
    ASSERT_NE(dialog, nullptr);
    // The id is copied now because the request is gone after the dialog closes.
    const UUID first = models->exports.exporting()->id;
    dialog->reject();
    QCoreApplication::processEvents();
    EXPECT_FALSE(models->exports.exporting());
    EXPECT_FALSE(model->errorMessage());
    ask();
    ASSERT_TRUE(models->exports.exporting());
    EXPECT_NE(models->exports.exporting()->id, first);
}

}  // namespace
