#include "app/kit/EditableTitle.h"

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/library/LibraryModels.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace {

bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x85 || u == 0x2028 ||
           u == 0x2029;
}

QString withoutLineBreaks(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!isLineBreak(c)) out.append(c);
    return out;
}

}  // namespace

// The title shown as a borderless button: up to six lines, left-aligned, the whole
// width answering clicks.
class EditableTitle::TitleButton : public QWidget {
  public:
    explicit TitleButton(EditableTitle* owner) : QWidget(owner), owner_(owner) {
        setCursor(Qt::IBeamCursor);
        setAccessibleDescription(QStringLiteral("Rename"));
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setFocusPolicy(Qt::NoFocus);
    }

    QString shown() const { return owner_->draft_.isEmpty() ? owner_->title_ : owner_->draft_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        QTextLayout layout(shown(), font());
        return static_cast<int>(std::ceil(lay(layout, width)));
    }
    QSize sizeHint() const override {
        const int width = std::max(200, this->width());
        return QSize(width, heightForWidth(width));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QTextLayout layout(shown(), font());
        lay(layout, width());
        painter.setPen(Color::ink());
        layout.draw(&painter, QPointF(0, 0));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            owner_->beginEditing();
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

  private:
    // Lays out at most six lines; the height they take.
    double lay(QTextLayout& layout, int width) const {
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        double y = 0;
        for (int i = 0; i < EditableTitle::maximumLines; ++i) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(std::max(1, width));
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        return y;
    }

    EditableTitle* owner_;
};

// The title being edited: a borderless field that grows from one to six lines; Return
// submits instead of breaking the line.
class EditableTitle::TitleField : public QPlainTextEdit {
  public:
    explicit TitleField(EditableTitle* owner) : QPlainTextEdit(owner), owner_(owner) {
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setTabChangesFocus(true);
        setPlaceholderText(QStringLiteral("Title"));
        document()->setDocumentMargin(0);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        Color::clearGround(this);
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            owner_->commit();
            // A just-created item's name is done on Return; otherwise the next click on
            // the page would only close the field.
            if (owner_->openedOnAppear_) owner_->endEditing();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        QPlainTextEdit::focusOutEvent(event);
        // Return already ended the edit and committed; hiding the field moves focus on.
        if (!owner_->editing_) return;
        // A popup (the context menu) or another window taking focus does not end the
        // edit; the field still has the focus of its window.
        if (event->reason() == Qt::PopupFocusReason ||
            event->reason() == Qt::ActiveWindowFocusReason)
            return;
        owner_->commit();
        owner_->endEditing();
    }
    void resizeEvent(QResizeEvent* event) override {
        QPlainTextEdit::resizeEvent(event);
        owner_->fitFieldHeight();
    }

  private:
    EditableTitle* owner_;
};

EditableTitle::EditableTitle(const QString& title, double size, std::optional<QFont> font,
                             QWidget* parent)
    : QWidget(parent),
      title_(title),
      font_(font ? *font : Font::title(size)),
      button_(new TitleButton(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(button_);
    button_->setFont(font_);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    Color::followTone(this, [this] { applyTone(); });
}

// The field is made when it is first needed: most titles are never edited, and a text
// field costs a page more to build than the rest of its header.
QPlainTextEdit* EditableTitle::field() const {
    if (field_) return field_;
    auto* self = const_cast<EditableTitle*>(this);
    field_ = new TitleField(self);
    field_->hide();
    field_->setFont(font_);
    layout()->addWidget(field_);
    connect(field_, &QPlainTextEdit::textChanged, self, &EditableTitle::fieldTextChanged);
    self->applyTone();
    return field_;
}

QWidget* EditableTitle::button() const {
    return button_;
}

void EditableTitle::setTitleFont(const QFont& font) {
    if (font == font_) return;
    font_ = font;
    button_->setFont(font_);
    button_->updateGeometry();
    if (!field_) return;
    field_->setFont(font_);
    if (editing_) fitFieldHeight();
}

void EditableTitle::applyTone() {
    button_->update();
    if (!field_) return;
    Color::setTextColor(field_, Color::ink());
    QPalette palette = field_->palette();
    palette.setColor(QPalette::PlaceholderText, Color::mutedInk());
    field_->setPalette(palette);
}

void EditableTitle::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    // The button comes on screen with the title as its draft; a just-created item opens
    // straight into the field instead, and stays open until the user leaves it.
    if (focusOnAppear_ && draft_.isEmpty()) {
        beginEditing();
        // The placeholder name is selected whole, so typing replaces it.
        openedOnAppear_ = true;
        field_->selectAll();
    } else
        draft_ = title_;
}

void EditableTitle::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A title that can't be renamed shows no text cursor over it.
    if (event->type() == QEvent::EnabledChange)
        button_->setCursor(isEnabled() ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void EditableTitle::setTitle(const QString& title) {
    if (title == title_) return;
    title_ = title;
    if (!editing_ || !field_->hasFocus()) setDraft(title);
    button_->updateGeometry();
    button_->update();
}

void EditableTitle::setFlushToken(std::int64_t token) {
    if (token == flushToken_) return;
    flushToken_ = token;
    if (editing_) commit();
}

void EditableTitle::followFlushRequests(const LibraryTexts& texts) {
    flushToken_ = texts.flushRequest();
    connect(&texts, &LibraryTexts::flushRequestChanged, this,
            [this, &texts] { setFlushToken(texts.flushRequest()); });
}

void EditableTitle::setDraft(const QString& draft) {
    draft_ = draft;
    if (editing_ && field_->toPlainText() != draft) {
        settingField_ = true;
        field_->setPlainText(draft);
        field_->moveCursor(QTextCursor::End);
        settingField_ = false;
        fitFieldHeight();
    }
    button_->updateGeometry();
    button_->update();
}

void EditableTitle::beginEditing() {
    if (editing_) return;
    editing_ = true;
    if (draft_.isEmpty()) draft_ = title_;
    field();
    settingField_ = true;
    field_->setPlainText(draft_);
    settingField_ = false;
    button_->hide();
    field_->show();
    fitFieldHeight();
    field_->setFocus(Qt::OtherFocusReason);
    field_->moveCursor(QTextCursor::End);
}

void EditableTitle::endEditing() {
    if (!editing_) return;
    editing_ = false;
    openedOnAppear_ = false;
    field_->hide();
    button_->show();
    button_->updateGeometry();
    emit editingEnded();
}

void EditableTitle::fieldTextChanged() {
    if (settingField_) return;
    const QString text = field_->toPlainText();
    const QString joined = withoutLineBreaks(text);
    if (joined != text) {
        // A pasted or typed line break: the lines are joined and the edit ends.
        setDraft(joined);
        field_->clearFocus();
        return;
    }
    draft_ = text;
    fitFieldHeight();
}

void EditableTitle::fitFieldHeight() {
    const int lineHeight = QFontMetrics(font_).lineSpacing();
    const int lines =
        std::clamp(static_cast<int>(
                       std::lround(field_->document()->documentLayout()->documentSize().height())),
                   1, maximumLines);
    const int height = lines * lineHeight + 2 * field_->frameWidth() + 4;
    if (field_->height() != height) field_->setFixedHeight(height);
}

void EditableTitle::commit() {
    const QByteArray typed = draft_.toUtf8();
    const std::string_view trimmed = text::trimWhite(
        std::string_view(typed.constData(), static_cast<std::size_t>(typed.size())));
    if (trimmed.empty()) {
        setDraft(title_);
        return;
    }
    const QString name = QString::fromUtf8(trimmed.data(), static_cast<qsizetype>(trimmed.size()));
    if (name != title_ && onCommit) onCommit(name);
}

}  // namespace cadrillo
