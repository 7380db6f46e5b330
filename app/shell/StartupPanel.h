#pragma once

// The small borderless panel that stands in the middle of the screen while the library
// opens at launch: the logo, the name, the version, a line on the loading and the
// maker's notice. The main window waits invisible meanwhile.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace cadrillo {

class LibraryOpening;

// The line on the loading: the progress while the library reads, else the wait.
class StartupStatusLine : public QWidget {
    Q_OBJECT

  public:
    StartupStatusLine(LibraryOpening* opening, bool slow, std::optional<QString> demo,
                      QWidget* parent = nullptr);

    // The demo text; "Loading " + item " — " file + "  ·  " + count while a load
    // reports; else "Waiting for your library’s files…" once slow, "Opening your library…" before.
    static QString text(const LibraryOpening* opening, bool slow,
                        const std::optional<QString>& demo);
    QString text() const { return text(opening_, slow_, demo_); }
    void setSlow(bool slow);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    LibraryOpening* opening_;
    bool slow_;
    std::optional<QString> demo_;
};

// The panel's content.
class StartupPanelView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int panelWidth = 540;
    static constexpr int panelHeight = 300;
    static constexpr double cornerRadius = 14;
    static constexpr std::chrono::seconds slowAfter{3};

    // Starts the 3 s wait after which the line says it waits for the cloud drive.
    StartupPanelView(LibraryOpening* opening, std::optional<QString> demo = std::nullopt,
                     QWidget* parent = nullptr);

    static QString versionString();
    // The maker's one-line notice.
    static QString makerNotice();

    bool slow() const { return slow_; }
    void markSlow();
    StartupStatusLine* statusLine() const { return status_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    LibraryOpening* opening_;
    bool slow_ = false;
    StartupStatusLine* status_;
    QPoint dragOffset_;
};

// The panel window of a start-up, made once per start-up.
class StartupPanel {
  public:
    QPointer<QWidget> panel;

    // A frameless, translucent 540 × 300 window holding a StartupPanelView, centred on the
    // screen and shown.
    static QWidget* makePanel(LibraryOpening& opening);
};

}  // namespace cadrillo
