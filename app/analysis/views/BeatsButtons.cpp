/*
 * Holds five buttons in three groups that are never split: the bar-1 pair, the play pair and "Find
 * Again". arrangeFor measures the groups by their size hints, buttonArrangement picks the first
 * arrangement that fits, and arrange rebuilds the layout around the same widgets. Nothing here
 * watches for changes, so arrangeFor has to be called again after a label or the width changes.
 */
#include "app/analysis/views/BeatsButtons.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace cadrillo {

BeatsButtons::BeatsButtons(const QFont& font, QWidget* parent) : QWidget(parent) {
    barPair_ = new QWidget(this);
    playPair_ = new QWidget(this);
    auto button = [&](QWidget* parent, const QString& text, const char* tip = nullptr) {
        auto* b = new QPushButton(text, parent);
        b->setFont(font);
        if (tip) b->setToolTip(QString::fromUtf8(tip));
        // Push buttons in a dialog are auto-default, so a focused one would take Enter from the
        // dialog's default button.
        b->setAutoDefault(false);
        return b;
    };
    earlier_ = button(barPair_, QStringLiteral("Earlier"), "Bar 1 one beat earlier");
    later_ = button(barPair_, QStringLiteral("Later"), "Bar 1 one beat later");
    play_ = button(playPair_, QStringLiteral("Play from Bar 1"));
    click_ = button(playPair_, QStringLiteral("Listen with Click"),
                    "Play the take with a click on the beats found (higher on each bar's beat "
                    "1), to hear whether they're right");
    findAgain_ = button(this, QStringLiteral("Find Again"));
    for (auto [pair, first, second] :
         {std::tuple{barPair_, earlier_, later_}, std::tuple{playPair_, play_, click_}}) {
        auto* row = new QHBoxLayout(pair);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(first);
        row->addWidget(second);
    }
    arrange(1);
}

int BeatsButtons::buttonArrangement(int available, int barPair, int playPair,
                                    std::optional<int> findAgain) {
    // With pairs of 200 and 300 and "Find Again" at 100, one row needs 200 + 12 + 300 + 112 = 624
    // and two rows need max(312, 300) = 312; below that it is one column.
    const int find = findAgain ? 12 + *findAgain : 0;
    if (barPair + 12 + playPair + find <= available) return 1;
    if (std::max(barPair + find, playPair) <= available) return 2;
    return 3;
}

void BeatsButtons::arrangeFor(int available, bool withFindAgain) {
    arrange(buttonArrangement(
        available, barPair_->sizeHint().width(), playPair_->sizeHint().width(),
        withFindAgain ? std::optional(findAgain_->sizeHint().width()) : std::nullopt));
}

void BeatsButtons::arrange(int arrangement) {
    // arrangement_ starts at 0, so the constructor's arrange(1) gets past this check.
    if (arrangement == arrangement_) return;
    arrangement_ = arrangement;
    // A widget takes no second layout while it has one. Deleting it also deletes the row nested in
    // it but not the buttons, which belong to their parent widgets.
    delete layout();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (arrangement == 3) {
        for (QWidget* w : {barPair_, playPair_, static_cast<QWidget*>(findAgain_)})
            column->addWidget(w, 0, Qt::AlignLeft);
        return;
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(barPair_);
    if (arrangement == 1) row->addWidget(playPair_);
    row->addStretch(1);
    row->addWidget(findAgain_);
    column->addLayout(row);
    if (arrangement == 2) column->addWidget(playPair_, 0, Qt::AlignLeft);
}

}  // namespace cadrillo
