#include "app/shell/LibraryWaitWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kit/BundledFonts.h"

namespace cadrillo {

QString LibraryWaitWindow::headline() {
    return QStringLiteral("Waiting for the last Cadrillo to finish\u2026");
}

QString LibraryWaitWindow::explanation(const QString& library) {
    return QStringLiteral(
               "Another Cadrillo still has \u201C%1\u201D open. Your library opens "
               "here as soon as that one has finished.")
        .arg(library);
}

LibraryWaitWindow::LibraryWaitWindow(const QString& library, QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Cadrillo"));
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* title = new QLabel(headline(), this);
    title->setFont(Font::text(Font::heading, Font::bold));
    explanation_ = new QLabel(explanation(library), this);
    explanation_->setFont(Font::text(Font::body));
    explanation_->setWordWrap(true);
    auto* quit = new QPushButton(QStringLiteral("Quit"), this);
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(quit);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(explanation_);
    layout->addStretch();
    layout->addLayout(buttons);
    setFixedWidth(460);
    setMinimumHeight(170);
}

void LibraryWaitWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    emit givenUp();
}

}  // namespace cadrillo
