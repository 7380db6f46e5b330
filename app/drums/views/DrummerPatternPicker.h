#pragma once

// The choice of which book option one kit piece plays: a button showing the choice, and a
// popup list of "Auto" and every option drawn with its dots. The owner stores a pick and
// builds the picker again; the picker itself never switches a piece off.

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "core/drums/DrummerBook.h"
#include "core/drums/DrummerKitGroup.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace cadrillo {

// An option's lines as rows of dots: hits, faint extra hits and rests.
class PieceDots : public QWidget {
    Q_OBJECT

  public:
    static constexpr double dotSize = 6;
    static constexpr double spacing = 3;

    enum class Kind { hit, faint, rest };
    struct Dot {
        Kind kind;
        double opacity;
        friend bool operator==(const Dot&, const Dot&) = default;
    };

    PieceDots(PieceOption option, bool dim, QWidget* parent = nullptr);

    // One row of dots per line.
    static std::vector<std::vector<Dot>> dots(const PieceOption& option, bool dim);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    PieceOption option_;
    bool dim_;
};

class DrummerPatternPicker : public QWidget {
    Q_OBJECT

  public:
    static constexpr int listWidth = 300;
    static constexpr int listMaxHeight = 420;

    DrummerPatternPicker(const QString& piece, std::vector<PieceOption> options, PieceChoice choice,
                         std::optional<std::int64_t> resolved, bool disabled,
                         QWidget* parent = nullptr);

    std::function<void(PieceChoice)> pick;

    static QString choiceLabel(PieceChoice choice, const std::vector<PieceOption>& options,
                               std::optional<std::int64_t> resolved);

    QPushButton* button() const { return button_; }
    QString labelText() const;
    // The popup list while it is open; none otherwise.
    QFrame* list() const { return list_; }
    // The list's rows, "Auto" first.
    std::vector<QPushButton*> rows() const { return list_ ? rows_ : std::vector<QPushButton*>{}; }
    void openList();

  private:
    void choose(PieceChoice choice);

    std::vector<PieceOption> options_;
    PieceChoice choice_;
    std::optional<std::int64_t> resolved_;
    QPushButton* button_ = nullptr;
    QLabel* label_ = nullptr;
    QPointer<QFrame> list_;
    std::vector<QPushButton*> rows_;
};

}  // namespace cadrillo
