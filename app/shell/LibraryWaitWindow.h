#pragma once

// The small window of a start that found its library still held by another Cadrillo that
// does not come forward, mostly the last one finishing its work after its window closed:
// it says that this start waits, and that the library opens as soon as that one has
// finished. Closing it ends the start.

#include <QString>
#include <QWidget>

class QLabel;

namespace cadrillo {

class LibraryWaitWindow : public QWidget {
    Q_OBJECT

  public:
    static QString headline();
    // What the window says of the library named `library`.
    static QString explanation(const QString& library);

    explicit LibraryWaitWindow(const QString& library, QWidget* parent = nullptr);

    QLabel* explanationLabel() const { return explanation_; }

  signals:
    // The user closed the window or chose Quit.
    void givenUp();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QLabel* explanation_;
};

}  // namespace cadrillo
