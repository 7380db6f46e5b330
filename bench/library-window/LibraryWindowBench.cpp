// The library window over the generated library of 5,000 songs, on the offscreen
// platform: how long the load takes, how long from the load's end until the sidebar and
// a song list have painted (and that time against the load), and the longest the main
// thread stays busy while ten characters are typed into the search field, against the
// time the search itself takes.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "app/base/SettingsDefaults.h"
#include "app/library/LibraryModels.h"
#include "app/shell/DetailView.h"
#include "app/window/LibraryRootView.h"
#include "app/window/SearchResultsView.h"
#include "app/window/SidebarView.h"
#include "app/window/SongListSection.h"
#include "bench/common/GeneratedLibrary.h"
#include "core/library/LibraryLoad.h"
#include "core/library/SearchIndex.h"
#include "core/testing/MemoryDefaults.h"

using namespace cadrillo;

namespace {

// Notes the first paint of each watched widget.
class PaintWatch : public QObject {
  public:
    void watch(QWidget* widget) {
        widget->installEventFilter(this);
        pending_.push_back(widget);
    }
    bool done() const { return pending_.empty(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) std::erase(pending_, watched);
        return false;
    }

  private:
    std::vector<QObject*> pending_;
};

double milliseconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void runUntil(const std::function<bool()>& done) {
    while (!done())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const auto& generated = benchsupport::generatedLibrary();
    std::printf("library: %d songs\n", benchsupport::songCount);
    std::fflush(stdout);

    testsupport::MemoryDefaults defaults;
    AppModel::Services services = AppModel::standardServices(defaults);
    LibraryModels models(std::move(services));
    AppModel& model = models.model;
    ViewEnvironment environment;
    environment.model = &model;
    environment.models = &models;
    // The album page stand-in: the song list of the selected album.
    DetailView::registerPage(
        DetailView::PageKind::album,
        [](const ViewEnvironment& env, const DetailView::Item& item, QWidget* parent) {
            return new SongListSection(
                *env.models, QString::fromStdString(item.album->meta.title), item.album->songs,
                [] {}, parent);
        });
    LibraryRootView::install();
    LibraryRootView root(environment);
    root.resize(1200, 800);
    root.show();
    QApplication::processEvents();

    // The load, on the model's pool, to its end on the main thread.
    QElapsedTimer timer;
    timer.start();
    QElapsedTimer sinceLoad;
    PaintWatch paints;
    QObject::connect(&model, &AppModel::libraryChanged, &root, [&] { sinceLoad.start(); });
    // The root view made the split view as the library arrived; with the snapshot in
    // place the first album is chosen, and the first paint of the sidebar's rows and of
    // the song list follows.
    bool watching = false;
    QObject::connect(&model, &AppModel::snapshotChanged, &root, [&] {
        if (watching || model.snapshot().projects.empty()) return;
        watching = true;
        models.selection.setSelection(
            SidebarItem::album(model.snapshot().projects[0].albums[0].meta.id));
        paints.watch(root.sidebar()->tree()->viewport());
        paints.watch(root.detail()->page());
    });
    const auto opened = models.opening.open(generated.dir.path(), false);
    runUntil([&] { return opened.isFinished(); });
    const double load = milliseconds(timer);
    runUntil([&] { return paints.done(); });
    const double toPaint = milliseconds(sinceLoad);
    std::printf(
        "load: %.1f ms; from the load's end to the first paint of sidebar and song "
        "list: %.1f ms (target at most 1000 ms); ratio to the load %.3f\n",
        load, toPaint, toPaint / load);

    // Ten characters typed into the search field ("song 1234" finds one song, the tenth
    // character none), each followed by the event loop
    // running until the hits of that text are shown.
    QLineEdit* field = root.sidebar()->searchField();
    double longest = 0;
    const QString typed = QStringLiteral("song 12345");
    QElapsedTimer whole;
    whole.start();
    for (const QChar character : typed) {
        QElapsedTimer stall;
        stall.start();
        QTest::keyClick(field, character.toLatin1());
        longest = std::max(longest, milliseconds(stall));
        auto* results = qobject_cast<SearchResultsView*>(root.detail()->page());
        bool shown = false;
        const auto connection =
            QObject::connect(results, &SearchResultsView::resultsShown, [&] { shown = true; });
        while (!shown) {
            stall.restart();
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            longest = std::max(longest, milliseconds(stall));
        }
        QObject::disconnect(connection);
    }
    const double typing = milliseconds(whole);

    // The search's own time: building the index once and querying it once.
    timer.restart();
    const SearchIndex index = SearchIndex::build(*model.library(), model.snapshot());
    const auto hits = index.search("song 1234");
    const double search = milliseconds(timer);
    std::printf(
        "typing 10 characters: %.1f ms in all; longest main-thread stall %.1f ms; the "
        "search itself (index and query, %zu hits) %.1f ms; stall against search %.3f\n",
        typing, longest, hits.size(), search, longest / search);
    return 0;
}
