#pragma once

// The age screen of a signed-in account: month and year of birth and whether the user
// lives in the EU or the UK, sent as they are; the service decides.

#include <QAbstractButton>
#include <QFuture>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace cadrillo {

class CloudButton;
class CloudNotice;

class AgeView : public QWidget {
    Q_OBJECT

  public:
    using Confirm = std::function<QFuture<std::optional<QString>>(int month, int year, bool euUk)>;

    static constexpr int yearLength = 4;

    explicit AgeView(Confirm onConfirm, QWidget* parent = nullptr);

    // The calendar's month names in the user's language, read once per process.
    static const QStringList& monthNames();
    // The characters that are numbers in the Unicode sense, in order, at most four.
    static QString filterYear(const QString& typed);
    // The year as a whole number: ASCII digits after an optional sign; none otherwise.
    static std::optional<int> readYear(const QString& year);

    int month() const { return month_; }
    void setMonth(int month);
    QString year() const;
    bool euUk() const { return euUk_; }
    void setEuUk(bool euUk);
    const std::optional<QString>& error() const { return error_; }
    bool isBusy() const { return busy_; }

    void submit();

    QPushButton* monthMenu() const { return monthMenu_; }
    QLineEdit* yearField() const { return yearField_; }
    QAbstractButton* euUkRow() const { return euUkRow_; }
    QAbstractButton* elsewhereRow() const { return elsewhereRow_; }
    CloudButton* continueButton() const { return continue_; }
    CloudNotice* notice() const { return notice_; }

  private:
    void yearEdited(const QString& text);
    void update();

    Confirm onConfirm_;
    int month_ = 0;
    bool euUk_ = false;
    std::optional<QString> error_;
    bool busy_ = false;

    QPushButton* monthMenu_;
    QLineEdit* yearField_;
    QAbstractButton* euUkRow_;
    QAbstractButton* elsewhereRow_;
    CloudNotice* notice_;
    QWidget* noticeSpace_;
    CloudButton* continue_;
};

// The region choice: a circle (filled in the accent when chosen) and the title.
class ChoiceRow : public QAbstractButton {
    Q_OBJECT

  public:
    explicit ChoiceRow(const QString& title, QWidget* parent = nullptr);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The month pull-down: the chosen name (or "Month" in muted ink) and a chevron, on a
// rounded card fill.
class MonthMenuButton : public QPushButton {
    Q_OBJECT

  public:
    explicit MonthMenuButton(QWidget* parent = nullptr);

    void setChosen(std::optional<QString> name);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<QString> chosen_;
};

}  // namespace cadrillo
