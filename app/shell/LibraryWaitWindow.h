#pragma once

// The small window of a start that found its library (or, before any library is chosen,
// the user's Cadrillo) held by another Cadrillo that does not come forward. It says
// truthfully what it waits for: the last Cadrillo finishing its work after its window
// closed, one still starting, one open that can't be asked to come forward, one that does
// not answer, or one of another user, which the user may open the library beside
// anyway. Closing it ends the start.

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace cadrillo {

class LibraryWaitWindow : public QWidget {
    Q_OBJECT

  public:
    enum class Reason { finishing, starting, openElsewhere, notAnswering, otherUser };
    struct Wait {
        Reason reason = Reason::finishing;
        // The library's name; empty when the start has none chosen yet.
        QString library;
        // Who holds it, as its lock says: its process and host, and for another user, whose.
        long pid = 0;
        QString host;
        QString user;

        friend bool operator==(const Wait&, const Wait&) = default;
    };

    static QString headline(const Wait& wait);
    static QString explanation(const Wait& wait);

    explicit LibraryWaitWindow(const Wait& wait, QWidget* parent = nullptr);
    // Waiting for the last Cadrillo to finish with the library named `library`.
    explicit LibraryWaitWindow(const QString& library, QWidget* parent = nullptr);

    // What it waits for now.
    void setWait(const Wait& wait);
    const Wait& wait() const { return wait_; }

    QLabel* headlineLabel() const { return headline_; }
    QLabel* explanationLabel() const { return explanation_; }
    // Shown only while another user's Cadrillo holds the library.
    QPushButton* openAnywayButton() const { return openAnyway_; }
    QPushButton* quitButton() const { return quit_; }

  signals:
    // The user closed the window or chose Quit.
    void givenUp();
    // The user chose to open the library beside another user's Cadrillo.
    void openAnyway();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    Wait wait_;
    QLabel* headline_;
    QLabel* explanation_;
    QPushButton* openAnyway_;
    QPushButton* quit_;
    bool chosen_ = false;
};

}  // namespace cadrillo
