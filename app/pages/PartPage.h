#pragma once

// The detail page of one instrument part: the drum editor for a drum-kit part whose drum
// file reads, a notice with Try Again for one whose drum file doesn't, and the part
// editor for every other part. It chooses again whenever the drum parts or the library
// change.

#include <QWidget>

#include <functional>

#include "app/kit/DetailView.h"
#include "app/kit/ViewEnvironment.h"
#include "core/library/SongNode.h"
#include "core/model/InstrumentPart.h"

class QLabel;

namespace cadrillo {

class LoadFailedNotice;
class PartView;

class PartPage : public QWidget, public DetailView::Page {
    Q_OBJECT

  public:
    enum class Content { none, notice, drums, editor };

    // The drum editor of a part, from the drum views.
    using DrumPageFactory =
        std::function<QWidget*(const ViewEnvironment& environment, const SongNode& song,
                               const InstrumentPart& part, QWidget* parent)>;
    // Makes this the detail view's page of a part, with the given drum editor.
    static void registerPage(DrumPageFactory drums);

    PartPage(const ViewEnvironment& environment, SongNode song, InstrumentPart part,
             DrumPageFactory drums, QWidget* parent = nullptr);

    void itemChanged(const DetailView::Item& item) override;

    // "<file without extension>.drums".
    static QString drumFileName(const InstrumentPart& part);

    Content content() const { return content_; }
    QWidget* shown() const { return shown_; }
    LoadFailedNotice* notice() const;
    PartView* editor() const;

  private:
    void choose();
    QWidget* buildNotice();

    ViewEnvironment environment_;
    SongNode song_;
    InstrumentPart part_;
    DrumPageFactory drums_;
    Content content_ = Content::none;
    QWidget* shown_ = nullptr;
    QLabel* noticeTitle_ = nullptr;
};

}  // namespace cadrillo
