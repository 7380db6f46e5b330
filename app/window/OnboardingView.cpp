/*
 * Offers the choice of a library folder and hands the result to LibraryOpening. The constructor
 * picks the buttons from the environment: a sandboxed application gets only the folder picker, any
 * other gets the picker and, when a default folder is known, a button that creates and opens it.
 * Both routes end in the same open() call, and the title is fitted again to the width on every
 * resize.
 */
#include "app/window/OnboardingView.h"

#include <QFileDialog>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/FileDialogFolder.h"
#include "app/library/AppModel.h"
#include "app/library/LibraryOpening.h"

namespace cadrillo {

namespace {

// The bordered prominent button at the large size: the accent fill, the ground's
// colour for the label.
class ProminentButton : public QPushButton {
  public:
    ProminentButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
        setCursor(Qt::PointingHandCursor);
        setFont(systemFont(15, QFont::DemiBold));
        setMinimumHeight(38);
        Color::followTone(this);
    }

  protected:
    // Paints the whole button itself, so the style's frame and pressed look don't appear; a press
    // shows as 0.75 opacity instead.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown()) painter.setOpacity(0.75);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::defaultAccent());
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        painter.setPen(Color::ground());
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

    // Leaves 20 points at each side of the label and never goes below the minimum height of 38 set
    // in the constructor.
    QSize sizeHint() const override {
        const QSize text = QFontMetrics(font()).size(Qt::TextSingleLine, this->text());
        return {text.width() + 40, std::max(38, text.height() + 16)};
    }
};

// Word wrap, font and width are set before the height is measured, since heightForWidth() depends
// on them.
QLabel* wrappedText(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(font);
    label->setFixedWidth(OnboardingView::textWidth);
    // A wrapped label in a centred column is otherwise given the height of one line.
    label->setMinimumHeight(label->heightForWidth(OnboardingView::textWidth));
    return label;
}

}  // namespace

OnboardingView::OnboardingView(LibraryOpening& opening, LibraryLocation::Environment environment,
                               QWidget* parent)
    : QWidget(parent),
      opening_(opening),
      model_(opening.model()),
      title_(new QLabel(QStringLiteral("Cadrillo"), this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    column->addStretch(1);

    title_->setAlignment(Qt::AlignCenter);
    // With no offset the shadow spreads evenly around the letters and reads as a glow. The label
    // takes ownership of the effect.
    auto* glow = new QGraphicsDropShadowEffect(title_);
    QColor shadow = Color::defaultAccent();
    shadow.setAlphaF(0.6);
    glow->setColor(shadow);
    glow->setBlurRadius(14 * 2);
    glow->setOffset(0, 0);
    title_->setGraphicsEffect(glow);
    column->addWidget(title_, 0, Qt::AlignHCenter);

    intro_ =
        wrappedText(QStringLiteral("Pick where your songs live. Use a folder your other devices "
                                   "sync, and they will share it."),
                    Font::text(Font::heading), this);
    column->addWidget(intro_, 0, Qt::AlignHCenter);

    const bool sandboxed = LibraryLocation::isSandboxed(environment);
    const auto home = LibraryLocation::homeFolder(environment);
    const auto folder = LibraryLocation::iCloudDriveFolder(home, environment);
    // Without a sandbox and without a default folder neither branch runs, and the flat button
    // below is the only way on.
    if (sandboxed) {
        mainButton_ = new ProminentButton(QStringLiteral("Choose Your Cadrillwork Folder"), this);
        connect(mainButton_, &QAbstractButton::clicked, this, &OnboardingView::chooseFolder);
        column->addWidget(mainButton_, 0, Qt::AlignHCenter);
        hint_ =
            wrappedText(QStringLiteral("In the picker, open your Music folder and pick (or make) a "
                                       "folder called Cadrillwork."),
                        systemFont(12), this);
        column->addWidget(hint_, 0, Qt::AlignHCenter);
    } else if (folder) {
        // The default folder lies in the music folder here, and the button says so.
        const QString place = QString::fromStdString(folder->parent_path().filename().string());
        mainButton_ = new ProminentButton(
            QStringLiteral("Use ") + place + QStringLiteral(" › Cadrillwork"), this);
        // The folder is captured as a copy because the optional is gone by the time of a click.
        connect(mainButton_, &QAbstractButton::clicked, this, [this, folder = *folder] {
            // The default folder is made here, so that it can be remembered.
            std::error_code failed;
            // An existing folder is no error here, though the call then returns false, so the
            // error code is tested and not the result. On failure the error goes to the model and
            // nothing is opened.
            std::filesystem::create_directories(folder, failed);
            if (failed) {
                model_.reportError(std::filesystem::filesystem_error(
                    "Couldn't make the library folder", folder, failed));
                return;
            }
            opening_.open(folder, true);
        });
        column->addWidget(mainButton_, 0, Qt::AlignHCenter);
    }
    if (!sandboxed) {
        auto* other = new QPushButton(QStringLiteral("Choose Another Folder…"), this);
        other->setFlat(true);
        other->setCursor(Qt::PointingHandCursor);
        other->setStyleSheet(
            QStringLiteral("QPushButton { border: none; background: transparent; }"));
        otherFolder_ = other;
        connect(other, &QAbstractButton::clicked, this, &OnboardingView::chooseFolder);
        column->addWidget(other, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);

    // The sandboxed branch alone makes hint_ and the other case alone makes otherFolder_, so each
    // is checked before it is coloured.
    Color::followTone(this, [this] {
        title_->setStyleSheet(QStringLiteral("color: %1").arg(Color::defaultAccent().name()));
        Color::setTextColor(intro_, Color::ink());
        if (hint_) Color::setTextColor(hint_, Color::mutedInk());
        if (otherFolder_) Color::setTextColor(otherFolder_, Color::defaultAccent());
    });
    fitTitle();
}

void OnboardingView::chooseFolder() {
    // While a picker is up, further clicks do nothing, so two choices can't compete.
    if (picker_) return;
    auto* picker = new QFileDialog(window());
    picker->setOption(QFileDialog::DontUseNativeDialog);
    picker->setFileMode(QFileDialog::Directory);
    picker->setOption(QFileDialog::ShowDirsOnly);
    picker->setDirectory(FileDialogFolder::start(QStandardPaths::MusicLocation));
    // open() returns at once, so the dialog lives on the heap and deletes itself when closed. The
    // choice arrives later through fileSelected, and a cancelled dialog opens nothing.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker_ = picker;
    connect(picker, &QFileDialog::fileSelected, this, [this](const QString& folder) {
        if (!folder.isEmpty()) opening_.open(folder.toStdString(), true);
    });
    picker->open();
}

void OnboardingView::fitTitle() {
    // One line, shrunk down to 0.4 of its size when the window is too narrow.
    const int room = std::max(1, width() - 2 * padding);
    double size = titleSize;
    QFont font = Font::title(size);
    const int natural = QFontMetrics(font).horizontalAdvance(title_->text());
    // The width is measured at full size each time, so the title grows back when the window
    // widens. A natural width of 400 in a room of 300 gives 0.75 of the size; in a room of 100 it
    // would give 0.25 and is held at 0.4.
    if (natural > room) size = std::max(titleSize * smallestTitleScale, titleSize * room / natural);
    title_->setFont(Font::title(size));
}

void OnboardingView::resizeEvent(QResizeEvent* event) {
    fitTitle();
    QWidget::resizeEvent(event);
}

void OnboardingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Color::ground());
}

}  // namespace cadrillo
