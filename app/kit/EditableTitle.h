#pragma once

// The large title of a project, album, song, part or take: a click turns it into a text
// field in place, and the trimmed new name goes to the caller when editing ends (on
// Return, when the field loses focus, or when the caller's flush token changes). The
// caller renames the item and passes the new title back. Disabled, it shows the title only.

#include <QFont>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QPlainTextEdit;

namespace cadrillo {

class LibraryTexts;

class EditableTitle : public QWidget {
    Q_OBJECT

  public:
    static constexpr int maximumLines = 6;

    // The title in Anton at `size` points, or in `font` when one is given.
    EditableTitle(const QString& title, double size, std::optional<QFont> font = std::nullopt,
                  QWidget* parent = nullptr);

    // Called with a trimmed title that differs from the current one.
    std::function<void(const QString&)> onCommit;

    const QString& title() const { return title_; }
    void setTitle(const QString& title);
    // A page that changes its title's size as it narrows keeps the title and what is typed.
    void setTitleFont(const QFont& font);
    // Opens the field as soon as the title is first shown: for an item just created.
    void setFocusOnAppear(bool focus) { focusOnAppear_ = focus; }
    // Every change of the token commits the draft while the field is open.
    void setFlushToken(std::int64_t token);
    // The library controller's flush request becomes the flush token, now and later.
    void followFlushRequests(const LibraryTexts& texts);

    const QString& draft() const { return draft_; }
    bool isEditing() const { return editing_; }
    // The field, for tests and for the pages that place the caret; made on first use.
    QPlainTextEdit* field() const;
    QWidget* button() const;

    // Trims the draft; an empty one falls back to the title, a changed one is reported.
    void commit();

  signals:
    void editingEnded();

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    class TitleButton;
    class TitleField;

    void beginEditing();
    void endEditing();
    void fieldTextChanged();
    void setDraft(const QString& draft);
    void fitFieldHeight();
    void applyTone();

    QString title_;
    QFont font_;
    bool focusOnAppear_ = false;
    std::int64_t flushToken_ = 0;
    QString draft_;
    bool editing_ = false;
    bool shownOnce_ = false;
    bool openedOnAppear_ = false;
    bool settingField_ = false;
    TitleButton* button_;
    mutable TitleField* field_ = nullptr;
};

}  // namespace cadrillo
