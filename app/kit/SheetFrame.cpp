/*
 * Dims the window behind a sheet and outlines the sheet, driven by the events both receive.
 * attach() creates a Keeper, a child of the sheet, which filters those events. The outline lives
 * as long as the sheet, while a shade is made at each showing and deleted at each hiding. shade()
 * and outline() find the Keeper again by its object name, so no table of sheets is kept.
 */
#include "app/kit/SheetFrame.h"

#include <QDialog>
#include <QEvent>
#include <QPainter>
#include <QPointer>

#include "app/kit/Color.h"

namespace cadrillo::SheetFrame {

namespace {

class Shade : public QWidget {
  public:
    explicit Shade(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("sheetShade"));
        // Lets presses through to the window, so the shade only dims and blocks nothing itself.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(window->rect());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        // An opacity of 0.4 gives an alpha of 102 out of 255.
        QPainter(this).fillRect(rect(), QColor(0, 0, 0, static_cast<int>(255 * shadeOpacity)));
    }
};

class Outline : public QWidget {
  public:
    explicit Outline(QDialog& sheet) : QWidget(&sheet) {
        setObjectName(QStringLiteral("sheetOutline"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(sheet.rect());
        Color::followTone(this);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(Color::cardStroke(), 1));
        painter.setBrush(Qt::NoBrush);
        // A pen 1 wide is centred on its path; the inset of half a point puts the whole stroke
        // inside the sheet.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

// Keeps the outline on top of the sheet's content and the shade over the window.
class Keeper : public QObject {
  public:
    explicit Keeper(QDialog& sheet) : QObject(&sheet), sheet_(sheet), outline_(new Outline(sheet)) {
        setObjectName(QStringLiteral("sheetFrame"));
        sheet.installEventFilter(this);
        // A sheet already visible sends no Show event, so its shade is made here.
        if (sheet.isVisible()) showShade();
    }
    // The shade is a child of the window, not of the sheet, and would outlive it. If the window
    // went first, the QPointer is null and the delete does nothing.
    ~Keeper() override { delete shade_; }

    QWidget* shade() const { return shade_; }
    QWidget* outline() const { return outline_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &sheet_) {
            switch (event->type()) {
                case QEvent::Show:
                    showShade();
                    break;
                case QEvent::Hide:
                    // This also clears the QPointer, which lets the next Show make a new shade.
                    delete shade_;
                    break;
                case QEvent::Resize:
                // A child added later is stacked above the outline, so the outline is raised
                // again.
                case QEvent::ChildAdded:
                    outline_->setGeometry(sheet_.rect());
                    outline_->raise();
                    break;
                default:
                    break;
            }
        } else if (shade_ && watched == shade_->parentWidget() && event->type() == QEvent::Resize) {
            shade_->setGeometry(shade_->parentWidget()->rect());
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    void showShade() {
        outline_->setGeometry(sheet_.rect());
        outline_->raise();
        QWidget* owner = sheet_.parentWidget();
        // A sheet without a parent has no window to dim, and a second shade would darken the
        // window twice.
        if (!owner || shade_) return;
        QWidget* window = owner->window();
        shade_ = new Shade(window);
        // Watched for its resizes. Installing the same filter again at a later showing does not
        // double it.
        window->installEventFilter(this);
        shade_->raise();
        shade_->show();
    }

    QDialog& sheet_;
    QWidget* outline_;
    QPointer<QWidget> shade_;
};

// Looks among direct children only, so the Keeper of a sheet nested in this one isn't taken for
// its own.
Keeper* keeperOf(const QDialog& sheet) {
    return sheet.findChild<Keeper*>(QStringLiteral("sheetFrame"), Qt::FindDirectChildrenOnly);
}

}  // namespace

void attach(QDialog& sheet) {
    // A second call for the same sheet changes nothing.
    if (!keeperOf(sheet)) new Keeper(sheet);
}

QWidget* shade(const QDialog& sheet) {
    const Keeper* keeper = keeperOf(sheet);
    return keeper ? keeper->shade() : nullptr;
}

QWidget* outline(const QDialog& sheet) {
    const Keeper* keeper = keeperOf(sheet);
    return keeper ? keeper->outline() : nullptr;
}

}  // namespace cadrillo::SheetFrame
