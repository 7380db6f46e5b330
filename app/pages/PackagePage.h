#pragma once

// The frame the project and album pages share: a vertical scroll area over the accent's
// header wash, its content a column (spacing 32, padding 32) kept to the leading side,
// a blank click that ends editing, and the page's width, measured, choosing the narrow
// or the wide layout (from 1150 points). The page is built anew from the snapshot's
// node whenever the library changes or the layout switches.

#include <QPointer>
#include <QWidget>

#include <optional>

#include "app/kit/DetailView.h"
#include "app/kit/EditableTitle.h"
#include "core/model/UUID.h"

class QScrollArea;
class QVBoxLayout;

namespace cadrillo {

class AppModel;
struct LibraryModels;
class HeaderWash;

class PackagePage : public QWidget, public DetailView::Page {
    Q_OBJECT

  public:
    static constexpr double wideFrom = 1150;

    bool isWide() const { return width_ >= wideFrom; }
    double measuredWidth() const { return width_; }
    QWidget* content() const { return content_; }
    QScrollArea* scrollArea() const { return scroll_; }

    // A song dragged from a row carries its id as upper-case UUID text.
    static QString dragText(const UUID& id);

  protected:
    PackagePage(LibraryModels& models, std::optional<UUID> titleID, QWidget* parent);
    ~PackagePage() override;

    // Puts the page's parts into the content column; the accent comes first.
    virtual QColor accent() = 0;
    virtual void build(QVBoxLayout* column) = 0;
    // The largest width of the content column: 1500 wide, 860 narrow.
    virtual double maximumContentWidth() const { return isWide() ? 1500 : 860; }
    void rebuild();
    // Builds the page now and again whenever the library or the tone changes; the
    // derived page calls it once it is made.
    void start();

    void resizeEvent(QResizeEvent* event) override;

    LibraryModels& models_;

    AppModel& model_;

  private:
    // True when a title is being typed: the rebuild waits until it is done.
    bool deferForTitleBeingEdited();

    std::optional<UUID> titleID_;
    QPointer<EditableTitle> waitingFor_;
    double width_ = 0;
    HeaderWash* wash_;
    QScrollArea* scroll_;
    QWidget* content_;
    QVBoxLayout* column_;
};

}  // namespace cadrillo
