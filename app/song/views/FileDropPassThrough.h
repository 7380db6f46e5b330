#pragma once

// Keeps a text field from taking files dropped on it: a drag that carries files is passed
// on to the widgets around the field, so the page makes takes and parts of them instead of
// the field pasting their addresses as text.

#include <QObject>

class QWidget;

namespace cadrillo {

class FileDropPassThrough : public QObject {
    Q_OBJECT

  public:
    // Watches `target` (for a scroll area, its viewport) for as long as it lives.
    static void install(QWidget* target);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using QObject::QObject;
};

}  // namespace cadrillo
