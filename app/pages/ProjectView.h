#pragma once

// The page of a project: its art, title and counts, its albums as tiles that open them,
// the songs directly in the project folder, and the checklist new songs start with.

#include "app/pages/PackagePage.h"
#include "core/library/ProjectNode.h"

namespace cadrillo {

class ProjectView : public PackagePage {
    Q_OBJECT

  public:
    ProjectView(LibraryModels& models, const ProjectNode& project, QWidget* parent = nullptr);

    void itemChanged(const DetailView::Item& item) override;

    const ProjectNode& project() const { return project_; }
    // "2 albums · 14 songs", "1 album · 1 song".
    static QString countLine(const ProjectNode& project);

  protected:
    QColor accent() override;
    void build(QVBoxLayout* column) override;

  private:
    QWidget* albumTile(const AlbumNode& album);

    ProjectNode project_;
};

}  // namespace cadrillo
