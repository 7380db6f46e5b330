#pragma once

// A short message over the bottom of the detail pane, such as what a MIDI drop made: it
// shows for a few seconds, or until the next message takes its place, and passes clicks
// through to the page under it.

#include <QString>
#include <QTimer>
#include <QWidget>

namespace cadrillo {

class WindowNotice : public QWidget {
    Q_OBJECT

  public:
    static constexpr int shownMilliseconds = 4000;

    explicit WindowNotice(QWidget* parent);

    // Shows the text centred near the bottom of the parent, above its other children.
    void showMessage(const QString& text);
    const QString& text() const { return text_; }

    // "Made 3 parts.", "Made 1 part.".
    static QString partsMadeText(int count);

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void place();

    QString text_;
    QTimer hide_;
};

}  // namespace cadrillo
