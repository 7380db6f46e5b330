#pragma once

// The "More" menu of a project, album or song page: "Export…" and, after a
// confirmation that says what goes with the item, "Move to Recently Deleted".

#include <QMessageBox>
#include <QPointer>
#include <QToolButton>

#include "app/library/PackageRef.h"

class QMenu;

namespace cadrillo {

class AppModel;
struct LibraryModels;

class PageMenu : public QToolButton {
    Q_OBJECT

  public:
    PageMenu(LibraryModels& models, PackageRef ref, const QString& title,
             QWidget* parent = nullptr);

    QMenu* entries() const { return entries_; }
    QAction* exportAction() const { return export_; }
    QAction* moveAction() const { return move_; }
    // The confirmation while it is shown; none otherwise.
    QMessageBox* confirmation() const { return confirmation_; }

    // "Move “title” to Recently Deleted?"
    static QString confirmationTitle(const QString& title);
    static QString confirmationMessage(PackageRef::Kind kind);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void confirmMove();

    LibraryModels& models_;

    AppModel& model_;
    PackageRef ref_;
    QString title_;
    QMenu* entries_;
    QAction* export_;
    QAction* move_;
    QPointer<QMessageBox> confirmation_;
};

}  // namespace cadrillo
