#pragma once

// The tab staff for narrow screens: one row per page in a pager swiped sideways, a line
// with the page number and a Write/Done button, and while writing the fret pad. Taps put
// the cursor down as clicks do on the full staff; commands come from the pad.

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "app/base/AppClock.h"
#include "app/tabs/views/TabStaffRenderer.h"
#include "core/library/SongNode.h"
#include "core/model/TabPartRef.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QHBoxLayout;

namespace cadrillo {

class TabsModel;
class TabFretPad;

class TabPhonePager : public QWidget {
    Q_OBJECT

  public:
    TabPhonePager(TabsModel& tabs, SongNode song, TabPartRef ref, QWidget* parent = nullptr);
    ~TabPhonePager() override;

    std::optional<TabStaffRenderer> renderer() const;
    int pageCount() const;
    // None counts as the first page.
    std::optional<int> page() const { return page_; }
    void setPage(int page);
    bool editing() const { return editing_; }
    void setEditing(bool editing);

    QLabel* pageLabel() const { return label_; }
    QPushButton* writeButton() const { return write_; }
    TabFretPad* fretPad() const { return pad_; }
    // The canvas of a page.
    QWidget* pageWidget(int page) const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    class Page;
    void modelChanged();
    void rebuildPages();
    void refreshLabel();
    void follow();
    void tapped(int page, QPointF point);

    TabsModel& tabs_;
    SongNode song_;
    TabPartRef ref_;
    std::optional<int> page_;
    bool editing_ = false;
    bool playing_ = false;
    std::optional<int> cursorMeasure_;
    QScrollArea* scroll_;
    QWidget* strip_;
    QHBoxLayout* stripLayout_;
    std::vector<Page*> pages_;
    QLabel* label_;
    QPushButton* write_;
    TabFretPad* pad_;
    std::shared_ptr<AppClock::Timer> followTimer_;
};

}  // namespace cadrillo
