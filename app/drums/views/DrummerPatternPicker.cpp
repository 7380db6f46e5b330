/*
 * Draws an option's lines as rows of dots, and builds the picker's button and popup list around
 * those drawings. The button's dots and label are worked out once, in the constructor, from the
 * choice and the resolved index, so showing another choice takes a new picker. A click on the
 * button opens the list, and a click on a row goes through choose, which closes the list and hands
 * that row's choice to the owner's callback. Sizing and painting both take their rows from the
 * same static function, so the two agree.
 */
#include "app/drums/views/DrummerPatternPicker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "app/drums/views/DrummerWidgets.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SymbolIcons.h"

namespace cadrillo {

using DrummerWidgets::text;

// ---- PieceDots ----

PieceDots::PieceDots(PieceOption option, bool dim, QWidget* parent)
    : QWidget(parent), option_(std::move(option)), dim_(dim) {
    // An option without lines becomes a dash held by a layout. The early return leaves out the
    // fixed size, and paintEvent later finds no rows and so draws nothing over the dash.
    const auto rows = dots(option_, dim_);
    if (rows.empty()) {
        auto* dash = DrummerWidgets::caption(QStringLiteral("—"), 11);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(dash);
        return;
    }
    std::size_t longest = 0;
    for (const auto& row : rows)
        longest = std::max(longest, row.size());
    // Each dot takes 6 + 3 = 9 pixels both ways, so a single line of 16 steps makes a widget of
    // 144 by 9. The longest line sets the width for all the rows.
    setFixedSize(static_cast<int>(static_cast<double>(longest) * (dotSize + spacing)),
                 static_cast<int>(static_cast<double>(rows.size()) * (dotSize + spacing)));
    Color::followTone(this);
}

// The main string wins over the extra one: a step is a hit where main holds anything but '-',
// faint where only extra does, and a rest otherwise.
std::vector<std::vector<PieceDots::Dot>> PieceDots::dots(const PieceOption& option, bool dim) {
    std::vector<std::vector<Dot>> out;
    for (const DrumLine& line : option.lines) {
        // Only steps present in both strings get a dot, which keeps both reads in range when the
        // lengths differ.
        const std::size_t n = std::min(line.main.size(), line.extra.size());
        // Twelve steps are grouped by three, so rests at 0, 3, 6 and 9 are the stronger ones.
        // Other lengths are grouped by four, which gives 0, 4, 8 and 12 in a line of sixteen.
        const std::size_t group = line.main.size() == 12 ? 3 : 4;
        std::vector<Dot> row;
        for (std::size_t i = 0; i < n; ++i) {
            if (line.main[i] != '-')
                row.push_back({Kind::hit, dim ? 0.7 : 1.0});
            else if (line.extra[i] != '-')
                row.push_back({Kind::faint, dim ? 0.25 : 0.35});
            else
                row.push_back({Kind::rest, i % group == 0 ? 1.0 : 0.6});
        }
        out.push_back(std::move(row));
    }
    return out;
}

void PieceDots::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The accent is looked up at each paint, so a repaint is enough to pick up a changed one.
    const QColor accent = PageAccent::of(this);
    const auto rows = dots(option_, dim_);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t i = 0; i < rows[r].size(); ++i) {
            const Dot& dot = rows[r][i];
            QColor colour = dot.kind == Kind::rest ? Color::surface() : accent;
            colour.setAlphaF(static_cast<float>(dot.opacity));
            painter.setBrush(colour);
            painter.drawEllipse(QRectF(static_cast<double>(i) * (dotSize + spacing),
                                       static_cast<double>(r) * (dotSize + spacing), dotSize,
                                       dotSize));
        }
}

// ---- DrummerPatternPicker ----

DrummerPatternPicker::DrummerPatternPicker(const QString& piece, std::vector<PieceOption> options,
                                           PieceChoice choice, std::optional<std::int64_t> resolved,
                                           bool disabled, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), choice_(choice), resolved_(resolved) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    button_ = new QPushButton;
    button_->setFlat(true);
    button_->setToolTip(piece + QStringLiteral(" pattern"));
    auto* inside = new QHBoxLayout(button_);
    inside->setContentsMargins(10, 7, 10, 7);
    inside->setSpacing(10);
    // The resolved index may be absent or lie outside the options. The button then carries its
    // label without dots.
    const bool shown =
        resolved_ && *resolved_ >= 0 && *resolved_ < static_cast<std::int64_t>(options_.size());
    if (shown)
        inside->addWidget(new PieceDots(options_[static_cast<std::size_t>(*resolved_)],
                                        choice_.isAuto() || disabled));
    label_ = DrummerWidgets::caption(choiceLabel(choice_, options_, resolved_), 12, disabled);
    inside->addWidget(label_);
    auto* chevron = new QLabel;
    chevron->setPixmap(SymbolIcons::symbol("chevron.up.chevron.down", 9, Color::mutedInk(), 2));
    inside->addWidget(chevron);
    // labelText reads label_, so this has to come after the label is made.
    button_->setAccessibleName(piece + QStringLiteral(" pattern: ") + labelText());
    // A push button's own size hint comes from its text and icon, not from a layout placed inside
    // it. Without this minimum, taken once all the contents are in, the button could be too small
    // for them.
    button_->setMinimumSize(inside->sizeHint());
    button_->setStyleSheet(QStringLiteral("QPushButton { background: %1; border-radius: 6px; }")
                               .arg(Color::cardFill().name(QColor::HexArgb)));
    outer->addWidget(button_);
    connect(button_, &QPushButton::clicked, this, &DrummerPatternPicker::openList);
}

// "Auto" is followed by the resolved option's name when that index is in range. A fixed choice
// names its own option and ignores the resolved one.
QString DrummerPatternPicker::choiceLabel(PieceChoice choice,
                                          const std::vector<PieceOption>& options,
                                          std::optional<std::int64_t> resolved) {
    const auto count = static_cast<std::int64_t>(options.size());
    if (choice.isOff()) return QStringLiteral("Off");
    if (choice.isAuto()) {
        QString label = QStringLiteral("Auto · ");
        if (resolved && *resolved >= 0 && *resolved < count)
            label += text(options[static_cast<std::size_t>(*resolved)].name);
        return label;
    }
    // An empty list must leave here, because the clamp below would otherwise get an upper bound of
    // -1, under its lower bound. With five options, a stored index of 7 is clamped to 4 and names
    // the last one.
    if (count == 0) return {};
    const std::int64_t index = std::clamp<std::int64_t>(*choice.patternIndex(), 0, count - 1);
    return text(options[static_cast<std::size_t>(index)].name);
}

QString DrummerPatternPicker::labelText() const {
    return label_->text();
}

void DrummerPatternPicker::openList() {
    if (list_) list_->deleteLater();
    rows_.clear();
    list_ = new QFrame(this, Qt::Popup);
    // Closing destroys the popup together with its rows. list_ is a guarded pointer and turns null
    // then, which is how rows() knows not to hand out the dangling entries of rows_.
    list_->setAttribute(Qt::WA_DeleteOnClose);
    list_->setAutoFillBackground(true);
    QPalette ground = list_->palette();
    ground.setColor(QPalette::Window, Color::ground());
    list_->setPalette(ground);
    auto* frame = new QVBoxLayout(list_);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frame->addWidget(scroll);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(2);
    const QColor accent = PageAccent::of(this);
    const auto addRow = [&](PieceChoice rowChoice, const QString& title, const PieceOption* option,
                            const QString& subtitle) {
        const bool chosen = choice_ == rowChoice;
        auto* row = new QPushButton;
        row->setFlat(true);
        row->setCheckable(true);
        row->setChecked(chosen);
        row->setAccessibleName(title);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 6, 8, 6);
        line->setSpacing(10);
        auto* check = new QLabel;
        QColor mark = accent;
        // A row that is not chosen keeps its mark, fully transparent and in the same fixed width,
        // so the titles line up.
        mark.setAlphaF(chosen ? 1.0f : 0.0f);
        check->setPixmap(SymbolIcons::symbol("checkmark", 11, mark, 2));
        check->setFixedWidth(14);
        line->addWidget(check, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(5);
        texts->addWidget(DrummerWidgets::caption(title, 13, false, chosen));
        if (option) texts->addWidget(new PieceDots(*option, false));
        if (!subtitle.isEmpty()) texts->addWidget(DrummerWidgets::caption(subtitle, 11));
        line->addLayout(texts);
        line->addStretch(1);
        row->setMinimumHeight(line->sizeHint().height());
        row->setStyleSheet(
            chosen ? QStringLiteral("QPushButton { background: %1; border-radius: 6px; }")
                         .arg(Color::cardFill().name(QColor::HexArgb))
                   : QStringLiteral("QPushButton { border: none; }"));
        // The choice is captured by value, since the click comes long after addRow's arguments are
        // gone.
        connect(row, &QPushButton::clicked, this, [this, rowChoice] { choose(rowChoice); });
        column->addWidget(row);
        rows_.push_back(row);
    };
    addRow(PieceChoice::auto_(), QStringLiteral("Auto"), nullptr,
           QStringLiteral("Follows Complexity"));
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    column->addSpacing(4);
    column->addWidget(divider);
    column->addSpacing(4);
    // Option i ends up at rows_[i + 1], because "Auto" was added first.
    for (std::size_t i = 0; i < options_.size(); ++i)
        addRow(PieceChoice::pattern(static_cast<std::int64_t>(i)), text(options_[i].name),
               &options_[i], {});
    column->addStretch(1);
    scroll->setWidget(content);
    // Content 200 high gives a popup of 202, while content 500 high stops at 420 and scrolls.
    const int height = std::min(listMaxHeight, content->sizeHint().height() + 2);
    list_->resize(listWidth, height);
    list_->move(button_->mapToGlobal(QPoint(0, button_->height())));
    list_->show();
}

// The list is closed before the owner is told. An unset callback is passed over, as calling an
// empty std::function would throw.
void DrummerPatternPicker::choose(PieceChoice choice) {
    if (list_) list_->close();
    if (pick) pick(choice);
}

}  // namespace cadrillo
