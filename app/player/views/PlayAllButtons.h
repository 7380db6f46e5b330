#pragma once

// The play, shuffle and export buttons of an album or project page: Play and Shuffle hand
// the page's songs' current takes to the song player; Export opens the export sheet for
// them (made by whoever registered it; without one no sheet opens).

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "app/player/ExportRequest.h"
#include "core/model/QueueItem.h"

namespace cadrillo {

class NowPlayingModel;
class PageButton;
struct LibraryModels;

class PlayAllButtons : public QWidget {
    Q_OBJECT

  public:
    using ExportSheetFactory =
        std::function<QWidget*(const ExportRequest&, LibraryModels&, QWidget* parent)>;
    static void setExportSheetFactory(ExportSheetFactory factory);

    PlayAllButtons(std::vector<QueueItem> items, const QString& title, NowPlayingModel& player,
                   LibraryModels& models, QWidget* parent = nullptr);
    ~PlayAllButtons() override;

    const std::vector<QueueItem>& items() const { return items_; }
    void setItems(std::vector<QueueItem> items);

    // The export of the items' songs and takes still in the library, in item order.
    ExportRequest makeExportRequest() const;
    const std::optional<ExportRequest>& exportRequest() const { return exportRequest_; }
    QWidget* exportSheet() const { return sheet_; }

    PageButton* playButton() const { return play_; }
    PageButton* shuffleButton() const { return shuffle_; }
    PageButton* exportButton() const { return export_; }

  private:
    void refresh();
    void presentExport();

    std::vector<QueueItem> items_;
    QString title_;
    NowPlayingModel& player_;
    LibraryModels& models_;
    std::optional<ExportRequest> exportRequest_;
    QWidget* sheet_ = nullptr;
    PageButton* play_;
    PageButton* shuffle_;
    PageButton* export_;
};

}  // namespace cadrillo
