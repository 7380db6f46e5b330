#pragma once

// The right-hand pane of the library window: the search results while a search is
// typed, else the page of the item selected in the sidebar, else EmptyDetail; the page
// ground behind it all. The pages belong to the library window, the song page and the
// other areas, which register them here by kind; a kind with no page registered shows
// EmptyDetail.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/kit/ViewEnvironment.h"

namespace cadrillo {

struct AlbumNode;
class InstrumentPart;
struct ProjectNode;
struct SetListNode;
struct SongNode;

class DetailView : public QWidget {
    Q_OBJECT

  public:
    enum class PageKind {
        searchResults,
        project,
        album,
        unsorted,
        song,
        part,
        setList,
        recentlyDeleted,
        inbox
    };

    // What the pane hands a page: the node of its item in the current snapshot (the
    // project for `unsorted`, the song and the part for `part`). The pointers hold until
    // the snapshot changes; the pane then hands them anew.
    struct Item {
        PageKind kind = PageKind::searchResults;
        const ProjectNode* project = nullptr;
        const AlbumNode* album = nullptr;
        const SongNode* song = nullptr;
        const InstrumentPart* part = nullptr;
        const SetListNode* setList = nullptr;
    };

    // A page that takes a new snapshot of its item without being built again.
    class Page {
      public:
        virtual ~Page() = default;
        virtual void itemChanged(const Item& item) = 0;
    };

    using PageFactory = std::function<QWidget*(const ViewEnvironment& environment, const Item& item,
                                               QWidget* parent)>;
    // Registers the page of a kind for every pane made from now on.
    static void registerPage(PageKind kind, PageFactory factory);
    static void unregisterPage(PageKind kind);

    // Needs the environment's AppModel and DrumsModel.
    explicit DetailView(const ViewEnvironment& environment, QWidget* parent = nullptr);

    QWidget* page() const { return page_; }
    // The page's identity: its kind and item ("song:<id>", "setList:<name>", "inbox"),
    // or "empty" for EmptyDetail. A new identity builds a new page.
    const QString& identity() const { return identity_; }

    // Chooses the page for the model's search text, selection and snapshot.
    void choosePage();
    // Whether the page holding `inside` has been left: hidden by its pane, which lets it go.
    // A minimised or closing window, a card that a layout hides, or a view in no pane, is
    // not a page left.
    static bool pageLeft(const QWidget* inside);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ViewEnvironment environment_;
    QWidget* page_ = nullptr;
    QString identity_;
};

}  // namespace cadrillo
