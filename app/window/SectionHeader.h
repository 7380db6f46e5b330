#pragma once

// The header line of a section of a library page: its title and, at the trailing
// edge, the section's own controls. Under a collapse key (CollapseKey) the title is a
// button with a chevron that folds and opens the section; folded, the controls hide.
// SectionBody is the section's content, which takes no room while folded.

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;

namespace cadrillo {

class SectionHeader : public QWidget {
    Q_OBJECT

  public:
    static constexpr int spacing = 10;
    static constexpr double titleSize = 13;

    // `trailing` may be none; the header takes it over.
    SectionHeader(const QString& title, QWidget* trailing = nullptr, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    QWidget* trailing() const { return trailing_; }
    // The fold button; none while no collapse key is set above the header.
    QAbstractButton* foldButton() const;
    std::optional<QString> key() const;
    bool isCollapsed() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    class FoldButton;
    void refresh();

    QString title_;
    QWidget* trailing_;
    QLabel* plainTitle_ = nullptr;
    FoldButton* fold_ = nullptr;
};

class SectionBody : public QWidget {
    Q_OBJECT

  public:
    explicit SectionBody(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void refresh();

    QWidget* content_;
};

}  // namespace cadrillo
