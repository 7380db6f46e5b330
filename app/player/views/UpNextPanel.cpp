/*
 * Lists the items that follow the current one, under a header with the shuffle and repeat
 * switches. Clicks go to the player's queue controls and change nothing here directly. The queue
 * and library signals then call rebuild(), which sets both switches and makes all rows anew. A row
 * knows only its place in the list, so the rows and the queue have to be renewed together.
 */
#include "app/player/views/UpNextPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/kit/ArtThumb.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/library/AppModel.h"
#include "app/library/CoverArt.h"
#include "app/player/NowPlayingModel.h"
#include "app/player/views/OneLineLabel.h"
#include "app/player/views/PanelScrollArea.h"
#include "app/player/views/PlayerColors.h"
#include "app/player/views/SymbolButton.h"
#include "core/library/SongNode.h"

namespace cadrillo {

namespace {

// A coming item: its art and title; a click anywhere on it jumps there.
class UpNextRow : public QAbstractButton {
  public:
    // The title and art are read once, here. A row does not follow later changes, which is why the
    // panel rebuilds on a new library snapshot.
    UpNextRow(AppModel& model, CoverArt& art, const QueueItem& item, QWidget* parent)
        : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        const auto& snapshot = model.snapshot();
        // The queue may name a song the library does not have. The pointer is then null, the row
        // says "Missing song", and the thumbnail gets an empty title.
        const SongNode* song = snapshot.song(item.songID);
        const QString title = song ? QString::fromStdString(song->meta.title) : QString();
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 5, 0, 5);
        row->setSpacing(12);
        row->addWidget(new ArtThumb(art, snapshot.artURLForSong(item.songID), title, 44, this));
        auto* name = new OneLineLabel(systemFont(15, QFont::Medium), Qt::white, this);
        name->setText(song ? title : QStringLiteral("Missing song"));
        row->addWidget(name, 1);
        setAccessibleName(name->text());
    }
    // The size comes from the layout, as the button has no text or icon of its own to measure.
    QSize sizeHint() const override { return layout()->sizeHint(); }

  protected:
    // QAbstractButton leaves painting to its subclasses, so this must exist. It is empty because
    // the thumbnail and the label draw themselves.
    void paintEvent(QPaintEvent*) override {}
};

}  // namespace

UpNextPanel::UpNextPanel(NowPlayingModel& player, AppModel& model, CoverArt& art, const QColor& ink,
                         QWidget* parent)
    : QWidget(parent), player_(player), model_(model), art_(art), ink_(ink) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Up Next"), this);
    title->setFont(systemFont(20, QFont::Bold));
    Color::setTextColor(title, ink_);
    shuffle_ = new SymbolButton("shuffle", 14, QSize(44, 30), this);
    shuffle_->setHelp(QStringLiteral("Shuffle"));
    repeat_ = new SymbolButton("repeat", 14, QSize(44, 30), this);
    repeat_->setHelp(QStringLiteral("Repeat"));
    header->addWidget(title);
    header->addStretch();
    header->addWidget(shuffle_);
    header->addWidget(repeat_);
    column->addLayout(header);
    empty_ = new QLabel(QStringLiteral("Nothing after this song."), this);
    empty_->setFont(systemFont(13));
    Color::setTextColor(empty_, PlayerColors::white(0.55));
    column->addWidget(empty_);
    auto* scroll = panelScrollArea(this);
    auto* content = new QWidget(scroll);
    list_ = new QVBoxLayout(content);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(2);
    // The stretch stays last, as rows are inserted before it, and it pushes a short list to the
    // top.
    list_->addStretch();
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    connect(shuffle_, &QAbstractButton::clicked, &player_,
            [this] { player_.queueControls().toggleShuffle(); });
    connect(repeat_, &QAbstractButton::clicked, &player_,
            [this] { player_.queueControls().cycleRepeat(); });
    connect(&player_, &NowPlayingModel::queueChanged, this, &UpNextPanel::rebuild);
    connect(&model_, &AppModel::snapshotChanged, this, &UpNextPanel::rebuild);
    // Shows the present queue at once, without waiting for a first signal.
    rebuild();
}

void UpNextPanel::showSwitch(SymbolButton* button, bool on, const QColor& ink) {
    // A switch that is on gets a nearly solid white capsule with a dark symbol; off, it gets a
    // faint capsule with the symbol in the panel's ink.
    button->setBacking(SymbolButton::Backing::capsule,
                       on ? PlayerColors::white(0.9) : PlayerColors::white(0.14));
    button->setSymbolColor(on ? PlayerColors::black(0.8) : ink);
}

void UpNextPanel::rebuild() {
    const auto& queue = player_.queue();
    showSwitch(shuffle_, queue && queue->isShuffled, ink_);
    // Without a queue, repeat counts as off, as shuffle does above.
    const auto repeat = queue ? queue->repeatMode : NowPlayingModel::Repeat::off;
    // Repeating one song has its own symbol. Both repeat modes light the switch, so the symbol is
    // what tells them apart.
    repeat_->setSymbol(repeat == NowPlayingModel::Repeat::one ? "repeat.1" : "repeat");
    showSwitch(repeat_, repeat != NowPlayingModel::Repeat::off, ink_);

    // Deleting a row also takes it out of the layout. Only the stretch is left, and the new rows
    // can be inserted from position 0.
    for (QWidget* row : rows_)
        delete row;
    rows_.clear();
    // No queue is treated as an empty list, so both cases show the "Nothing after this song." line
    // and make no rows.
    const std::vector<QueueItem> coming = queue ? queue->upNext() : std::vector<QueueItem>{};
    empty_->setVisible(coming.empty());
    for (std::size_t index = 0; index < coming.size(); ++index) {
        auto* row = new UpNextRow(model_, art_, coming[index], list_->parentWidget());
        // Identified by its place in the list: the same song may come more than once.
        connect(row, &QAbstractButton::clicked, this, [this, index] {
            // The place counts from 0 at the first coming item, not from the start of the whole
            // queue.
            player_.queueControls().jumpTo(static_cast<std::int64_t>(index));
        });
        list_->insertWidget(static_cast<int>(index), row);
        // The pointers are kept so that the next rebuild can delete these rows; the content widget
        // is their parent.
        rows_.push_back(row);
    }
}

}  // namespace cadrillo
