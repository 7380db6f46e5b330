/*
 * Paints the start-up panel and keeps its status line current. makePanel creates a
 * StartupPanelView as a window of its own; the view lays out the logo, labels and status line and
 * starts one timer on the model's clock. When that fires, markSlow hands the slow state on to the
 * line. The line stores no finished text but works it out at each paint, so a change of progress
 * or state needs only a repaint.
 */
#include "app/shell/StartupPanel.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include "app/base/AppBundle.h"
#include "app/base/ThemeTone.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/LaunchLogo.h"
#include "app/library/AppModel.h"
#include "app/library/LibraryOpening.h"

namespace cadrillo {

namespace {

QColor white(double opacity) {
    QColor color(Qt::white);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

class LogoView : public QWidget {
  public:
    explicit LogoView(QWidget* parent) : QWidget(parent) { setFixedSize(150, 150); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const double ratio = devicePixelRatioF();
        // Asks for the logo in device pixels to keep it sharp: at a ratio of 1.5 the 150 wide view
        // gets an image 225 wide.
        QImage logo = LaunchLogo::image(
            QSize(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio)));
        // Without the ratio, the larger image would be drawn at its full pixel size and cut off by
        // the view.
        logo.setDevicePixelRatio(ratio);
        painter.drawImage(QPointF(0, 0), logo);
    }
};

}  // namespace

// ---- Status line ----

StartupStatusLine::StartupStatusLine(LibraryOpening* opening, bool slow,
                                     std::optional<QString> demo, QWidget* parent)
    : QWidget(parent), opening_(opening), slow_(slow), demo_(std::move(demo)) {
    // Both the height in sizeHint and the painted text go by this font.
    setFont(Font::text(Font::caption));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Each report replaces the line at once, without animation.
    if (opening_)
        connect(opening_, &LibraryOpening::loadProgressChanged, this,
                qOverload<>(&QWidget::update));
}

// The demo text wins over progress, and progress over the slow state, so the slow wording appears
// only while no load reports.
QString StartupStatusLine::text(const LibraryOpening* opening, bool slow,
                                const std::optional<QString>& demo) {
    if (demo) return *demo;
    if (opening && opening->loadProgress()) {
        const LoadProgress& progress = *opening->loadProgress();
        return QStringLiteral("Loading ") + QString::fromStdString(progress.label()) +
               QStringLiteral("  \u00B7  ") + QString::number(progress.count);
    }
    return slow ? QStringLiteral("Waiting for your library\u2019s files\u2026")
                : QStringLiteral("Opening your library\u2026");
}

void StartupStatusLine::setSlow(bool slow) {
    slow_ = slow;
    update();
}

// One line high. The width is a fixed hint, independent of the text, so changing reports do not
// shift the layout.
QSize StartupStatusLine::sizeHint() const {
    return QSize(200, fontMetrics().height());
}

void StartupStatusLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(white(0.55));
    painter.setFont(font());
    // Eliding in the middle keeps both ends of a long report readable: "Loading" at the start and
    // the count at the end.
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideMiddle, width()));
}

// ---- Panel view ----

StartupPanelView::StartupPanelView(LibraryOpening* opening, std::optional<QString> demo,
                                   QWidget* parent)
    : QWidget(parent),
      opening_(opening),
      status_(new StartupStatusLine(opening, false, demo, this)) {
    setFixedSize(panelWidth, panelHeight);
    // Lets the screen show through at the corners that the rounded card leaves unpainted.
    setAttribute(Qt::WA_TranslucentBackground);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(36, 40, 36, 40);
    row->setSpacing(28);
    row->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    row->addWidget(new LogoView(this), 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(QStringLiteral("Cadrillo"), this);
    name->setFont(Font::title(40));
    name->setContentsMargins(0, 10, 0, 0);
    Color::setTextColor(name, Qt::white);
    auto* version = new QLabel(QStringLiteral("Version ") + versionString(), this);
    version->setFont(systemFont(14));
    Color::setTextColor(version, white(0.55));
    auto* notice = new QLabel(makerNotice(), this);
    notice->setFont(systemFont(11));
    Color::setTextColor(notice, white(0.4));
    column->addWidget(name);
    column->addWidget(version);
    // The stretch holds the name and version at the top of the column and pushes the status and
    // notice to its bottom.
    column->addStretch(1);
    column->addWidget(status_);
    column->addSpacing(10);
    column->addWidget(notice);
    row->addLayout(column, 1);

    Color::followTone(this);
    // Without an opening there is no clock to use, and the panel stays in its first state until
    // markSlow is called directly.
    if (opening_) opening_->model().clock()->singleShot(slowAfter, this, [this] { markSlow(); });
}

QString StartupPanelView::versionString() {
    return AppBundle::versionString();
}

QString StartupPanelView::makerNotice() {
    return QStringLiteral("Made by songwriters, for songwriters.");
}

// Nothing here turns the state off again: if progress stops being reported later, the line shows
// the waiting text, not the opening one.
void StartupPanelView::markSlow() {
    slow_ = true;
    status_->setSlow(true);
}

void StartupPanelView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(card, Color::ground());
    QPainterPath inner;
    // The outline runs half a pixel inside the edge, and its radius shrinks by the same half, 14
    // to 13.5, so its corners stay parallel to the card's.
    inner.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5,
                         cornerRadius - 0.5);
    painter.setPen(QPen(white(0.12), 1));
    painter.drawPath(inner);
}

// Keeps the pointer's distance from the window's corner for the moves that follow. With the window
// at (400, 300), a press at (450, 320) stores (50, 20); dragging to (460, 330) then puts the
// window at (410, 310).
void StartupPanelView::mousePressEvent(QMouseEvent* event) {
    dragOffset_ = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

void StartupPanelView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        window()->move(event->globalPosition().toPoint() - dragOffset_);
}

// ---- The panel window ----

QWidget* StartupPanel::makePanel(LibraryOpening& opening) {
    // Made without a parent, so it is a window of its own and the caller has to see to its
    // deletion.
    auto* panel = new StartupPanelView(&opening);
    panel->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    panel->setAttribute(Qt::WA_TranslucentBackground);
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    // The main window's close quits while the panel still shows.
    panel->setAttribute(Qt::WA_QuitOnClose, false);
    panel->setObjectName(QStringLiteral("startupPanel"));
    // With no screen the panel is still shown, at whatever place the system gives it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // A free area of 1920 × 1040 at the origin has its centre at (959, 519), so the panel's
        // corner goes to (689, 369).
        panel->move(area.center() -
                    QPoint(StartupPanelView::panelWidth / 2, StartupPanelView::panelHeight / 2));
    }
    panel->show();
    panel->raise();
    return panel;
}

}  // namespace cadrillo
