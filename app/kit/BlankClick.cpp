#include "app/kit/BlankClick.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace cadrillo {

namespace {

// Presses that reach the page itself are those that no control inside it took.
class BlankClickFilter : public QObject {
  public:
    explicit BlankClickFilter(QWidget* page) : QObject(page), page_(page) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == page_ && event->type() == QEvent::MouseButtonPress) {
            QWidget* window = page_->window();
            if (window && window == QApplication::activeWindow())
                if (QWidget* focused = window->focusWidget()) focused->clearFocus();
        }
        return false;
    }

  private:
    QWidget* page_;
};

}  // namespace

void endsEditingOnBlankClick(QWidget* page) {
    page->installEventFilter(new BlankClickFilter(page));
}

}  // namespace cadrillo
