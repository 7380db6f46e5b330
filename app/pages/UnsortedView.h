#pragma once

// The page of a project's unsorted songs, the songs directly in the project folder.

#include <QWidget>

#include "app/kit/DetailView.h"
#include "core/library/ProjectNode.h"

class QVBoxLayout;

namespace cadrillo {

class AppModel;
struct LibraryModels;

class UnsortedView : public QWidget, public DetailView::Page {
    Q_OBJECT

  public:
    UnsortedView(LibraryModels& models, const ProjectNode& project, QWidget* parent = nullptr);
    void itemChanged(const DetailView::Item& item) override;

  private:
    void rebuild();

    LibraryModels& models_;

    AppModel& model_;
    ProjectNode project_;
    QVBoxLayout* column_;
};

}  // namespace cadrillo
