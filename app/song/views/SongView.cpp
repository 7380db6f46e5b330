/*
 * Shows a song page either as a scrolling column of cards or as a corkboard, and follows the page
 * model as the song changes. buildLayout makes one of the two and runs again when the mode
 * changes; otherwise followSong updates what is there. In the column, layoutColumn first puts
 * title frames where cards are still to come, and a zero timer then swaps in one card a turn,
 * starting after the first paint. Cards report finished reads to cardRead, and filled() is emitted
 * once nothing is building or reading. Destruction sets destroying_ first, then deletes the
 * content while page_ still lives.
 */
#include "app/song/views/SongView.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/analysis/views/BeatsSheet.h"
#include "app/analysis/views/SplitSheet.h"
#include "app/export/views/ExportSheet.h"
#include "app/kit/BlankClick.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/DamagedBanner.h"
#include "app/kit/DarkScheme.h"
#include "app/kit/FlowRow.h"
#include "app/kit/FocusHeld.h"
#include "app/kit/MenuText.h"
#include "app/kit/PageAccent.h"
#include "app/library/AppModel.h"
#include "app/library/LibraryModels.h"
#include "app/multitrack/views/DAWSection.h"
#include "app/song/views/ChecklistView.h"
#include "app/song/views/ChordShapesView.h"
#include "app/song/views/CorkboardView.h"
#include "app/song/views/SongHeader.h"
#include "app/song/views/TakeRow.h"
#include "app/song/views/TakesSection.h"
#include "app/song/views/TextSectionView.h"
#include "app/songtools/views/HistoryButton.h"
#include "app/songtools/views/TuningChip.h"
#include "app/tabs/views/TabsSection.h"
#include "app/takes/views/RecordingControls.h"
#include "app/window/PageColumns.h"
#include "app/window/SectionCollapse.h"
#include "app/window/SectionHeader.h"

namespace cadrillo {

namespace {

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool contains(const std::vector<std::string>& ids, const std::string& id) {
    return std::ranges::find(ids, id) != ids.end();
}

// Removes a widget now from sight and later from memory: it may be the sender of the
// action that removed it.
void retire(QWidget* widget) {
    // Null is accepted, so callers needn't check. Without its parent the widget no longer turns up
    // in findChildren, so isFilled and followSong pass it over before it is deleted.
    if (!widget) return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

}  // namespace

// The dashed frame and hint shown while files are dragged over the page; it takes no
// clicks, so the drop still reaches the page.
class SongView::DropHint : public QWidget {
  public:
    explicit DropHint(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = PageAccent::of(this);
        QPen pen(accent, 2, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        pen.setDashPattern({4, 3});  // 8 on and 6 off at a width of 2
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The inset of 9 is where the middle of the line runs; at a width of 2 the stroke covers 8
        // to 10 from the edge.
        const QRectF frame = QRectF(rect()).adjusted(9, 9, -9, -9);
        painter.drawRoundedRect(frame, 12, 12);
        painter.setFont(Font::text(Font::heading, Font::bold));
        painter.drawText(frame, Qt::AlignCenter, fromView(dropHintText));
    }
};

// Hands over functions only; nothing is made until a take row or DetailView calls one. The page
// factory reads item.song without a check, so an item of the song kind must carry a song.
void SongView::registerPage() {
    // The take rows' sheets live above the takes card's area.
    TakeRow::setSheets({
        .beats = [](const ViewEnvironment& environment, const Take& take, const SongNode& song,
                    QWidget* parent) { BeatsSheet::present(environment, take, song, parent); },
        .split = [](const ViewEnvironment& environment, const Take& take, const SongNode& song,
                    QWidget* parent) { SplitSheet::present(environment, take, song, parent); },
        .exportTake =
            [](const ViewEnvironment& environment, const Take& take, const SongNode& song,
               QWidget* parent) {
                QWidget* sheet = ExportSheet::make(ExportSheet::takeRequest(song, take),
                                                   *environment.models, parent);
                // make may return nothing, and then nothing opens. Otherwise the sheet deletes
                // itself on closing, since nobody here keeps the pointer; a dialog opens modal to
                // its window, other widgets are just shown.
                if (!sheet) return;
                sheet->setAttribute(Qt::WA_DeleteOnClose);
                if (auto* dialog = qobject_cast<QDialog*>(sheet))
                    dialog->open();
                else
                    sheet->show();
            },
    });
    DetailView::registerPage(
        DetailView::PageKind::song,
        [](const ViewEnvironment& environment, const DetailView::Item& item, QWidget* parent) {
            return new SongView(environment, *item.song, parent);
        });
}

SongView::SongView(const ViewEnvironment& environment, const SongNode& song, QWidget* parent)
    : QWidget(parent),
      environment_(environment),
      models_(*environment.models),
      model_(*environment.model),
      page_(std::make_unique<SongPageModel>(*environment.models, song, environment.takes,
                                            environment.parts)),
      drops_(std::make_unique<SongDrops>(*page_)),
      layout_(new QVBoxLayout(this)),
      toolbar_(new QWidget(this)),
      dropHint_(new DropHint(this)),
      buildTimer_(new QTimer(this)) {
    // Started again after each card, so a timer or an input waiting meanwhile goes first.
    buildTimer_->setSingleShot(true);
    buildTimer_->setInterval(0);
    connect(buildTimer_, &QTimer::timeout, this, &SongView::buildNextCard);
    setAcceptDrops(true);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    auto* toolbarLayout = new QHBoxLayout(toolbar_);
    toolbarLayout->setContentsMargins(16, 8, 16, 0);
    toolbarLayout->setSpacing(8);
    // The stretch stays at index 0 and pushes the tools to the right; rebuildToolbar keeps it and
    // replaces all behind it.
    toolbarLayout->addStretch(1);
    layout_->addWidget(toolbar_);
    // The model drives the page: changes to the song, the prompts and the MIDI question arrive as
    // signals, and the methods connected here read the new state from the model themselves.
    connect(page_.get(), &SongPageModel::songChanged, this, &SongView::followSong);
    connect(drops_.get(), &SongDrops::midiQuestionChanged, this, &SongView::showMIDIQuestion);
    connect(&page_->prompts(), &SongSectionPrompts::addingCustomSectionChanged, this,
            &SongView::showNewSectionDialog);
    connect(&page_->prompts(), &SongSectionPrompts::deletingSectionChanged, this,
            &SongView::showDeleteConfirmation);
    // The pane's width until the column measures itself: a page laid out for it from the
    // start is not laid out again at its first resize.
    if (parent)
        page_->setWidth(
            std::max(0, parent->width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent)));
    applyAccent();
    buildLayout();
    showMIDIQuestion();
}

SongView::~SongView() {
    // Set first, so signals raised by the last saves return at once from followSong, itemChanged
    // and cardRead. Child widgets would otherwise be deleted by the QWidget base after page_, a
    // member, has gone, so the content is deleted here.
    destroying_ = true;
    // The cards and the header write what is pending while the page is still whole.
    clearContent();
}

void SongView::itemChanged(const DetailView::Item& item) {
    if (destroying_ || !item.song) return;
    page_->setSong(*item.song);
}

void SongView::followSong() {
    if (destroying_) return;
    // Only a missing body or a switch between column and corkboard needs a full rebuild; any other
    // change is handed to the widgets in place, so their state and focus stay.
    if (!body_ || corkboardOn() != builtCorkboard_) {
        buildLayout();
        return;
    }
    if (header_) header_->setSong(song(), page_->artURL());
    // Searched among the children, as the section may sit in the column or on the corkboard.
    for (auto* daw : findChildren<DAWSection*>()) {
        daw->setSong(song().url, song().meta.id);
        daw->setSongKey(song().meta.key);
    }
    if (corkboard_) corkboard_->setSong(song());
    if (column_) layoutColumn();
    rebuildToolbar();
    applyAccent();
}

void SongView::applyAccent() {
    // The art is decoded on the pool the first time; the page may be gone by then.
    const auto art = page_->artURL();
    // The art asked for travels with the request. If the page shows another art by the time the
    // colour comes, the answer is dropped, so a slow old result can't replace the newer accent.
    models_.art.accentColorLater(art, [page = QPointer<SongView>(this), art](RGBColor accent) {
        if (!page || page->destroying_ || page->page_->artURL() != art) return;
        PageAccent::set(page, Color::fromRGB(accent));
    });
}

// ---- Layout ----

void SongView::clearContent() {
    // Retired first, so a reload that their last saves cause finds nothing half gone.
    QWidget* body = body_;
    // The pointers go first, the widgets last: header, cards, frames and menus belong to the body
    // and are deleted with it. A null body is fine, as on the first build.
    body_ = nullptr;
    header_ = nullptr;
    corkboard_ = nullptr;
    column_ = nullptr;
    columnContent_ = nullptr;
    columns_ = nullptr;
    stack_ = nullptr;
    arrangement_.clear();
    addBlock_ = nullptr;
    damaged_ = nullptr;
    cards_.clear();
    frames_.clear();
    menus_.clear();
    addButtons_.clear();
    delete body;
}

void SongView::buildLayout() {
    clearContent();
    if (destroying_) return;
    builtCorkboard_ = corkboardOn();
    const SongNode& node = song();
    if (builtCorkboard_) {
        // The banner and the header are handed to the corkboard as one block. Cards are made
        // through the callback with the corkboard flag set, so no frames are used, and
        // continueBuilding finds none to wait for.
        auto* block = new QWidget;
        auto* blockLayout = new QVBoxLayout(block);
        blockLayout->setContentsMargins(0, 0, 0, 0);
        blockLayout->setSpacing(18);
        if (node.isDamaged) {
            damaged_ =
                new DamagedBanner(QStringLiteral("song"), fromView(SongMeta::fileName), block);
            blockLayout->addWidget(damaged_);
        }
        header_ = new SongHeader(*page_, expectedHeaderWidth(), block);
        followHeaderReads();
        blockLayout->addWidget(header_);
        corkboard_ = new CorkboardView(
            models_.model, models_.corkboard, node,
            [this](const std::string& id) { return cardScrollsItself(song().meta, id); }, block,
            [this](const std::string& id) { return makeCard(id, true); }, this);
        body_ = corkboard_;
    } else {
        column_ = new QScrollArea(this);
        column_->setFrameShape(QFrame::NoFrame);
        column_->setWidgetResizable(true);
        // Always on, so the viewport's width doesn't change when the content grows past the page;
        // a bar coming and going would shift the width that decides the arrangement. The
        // constructor takes the bar's width off its first guess to match.
        column_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        column_->viewport()->setAutoFillBackground(false);
        column_->viewport()->installEventFilter(this);
        auto* holder = new QWidget;
        holder->setAutoFillBackground(false);
        // With static contents a resize repaints only the area newly uncovered, which fits content
        // anchored at the top left.
        holder->setAttribute(Qt::WA_StaticContents);
        // A click on empty page space ends text editing.
        endsEditingOnBlankClick(holder);
        auto* holderLayout = new QHBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        columnContent_ = new QWidget(holder);
        columnContent_->setAttribute(Qt::WA_StaticContents);
        holderLayout->addWidget(columnContent_, 0, Qt::AlignLeft | Qt::AlignTop);
        holderLayout->addStretch(1);
        auto* stack = new QVBoxLayout(columnContent_);
        stack->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);
        stack->setSpacing(32);
        if (node.isDamaged) {
            damaged_ = new DamagedBanner(QStringLiteral("song"), fromView(SongMeta::fileName),
                                         columnContent_);
            stack->addWidget(damaged_);
        }
        header_ = new SongHeader(*page_, expectedHeaderWidth(), columnContent_);
        followHeaderReads();
        stack->addWidget(header_);
        stack_ = stack;
        // Stays last, and layoutColumn puts the columns right before it: with the header at 0 and
        // the stretch at 1 the count is 2, so they go in at 1; a banner moves that to 2.
        stack->addStretch(1);
        column_->setWidget(holder);
        // The scroll area fills its page with the window colour; the page ground shows.
        holder->setAutoFillBackground(false);
        body_ = column_;
        layoutColumn();
    }
    layout_->addWidget(body_, 1);
    rebuildToolbar();
    // The new body was made after the hint and would cover it.
    dropHint_->raise();
    continueBuilding();
}

void SongView::followHeaderReads() {
    for (auto* chip : header_->findChildren<TuningChip*>())
        connect(chip, &TuningChip::summaryRead, this, &SongView::cardRead);
}

double SongView::expectedHeaderWidth() const {
    const double width = page_->width();
    // With no width known yet, 900 is given, which isCompact counts as full size, as it asks for
    // less than 900. Otherwise the header gets the pane's width or the column limit, whichever is
    // smaller, less a margin on both sides.
    if (width <= 0) return SongHeader::compactBelow;
    return std::min<double>(width, page_->columnLimit()) - 2 * pageMargin;
}

bool SongView::railShown() const {
    return columns_ && columns_->isWide();
}

// Runs when the column is built, on song changes and when the width crosses between wide and
// narrow. The arrangement string decides whether anything moves; if it is the same, only the
// header is refreshed.
void SongView::layoutColumn() {
    const std::vector<std::string> railIDs = page_->railSections();
    const int limit = page_->columnLimit();
    const int width = std::max(0, static_cast<int>(page_->width()));
    // While what the columns show stays, so do they, and a field being typed in keeps
    // its focus through the reloads that saves cause.
    std::string arrangement = page_->arrangement();
    if (columns_ && arrangement == arrangement_) {
        if (header_) header_->setSong(song(), page_->artURL());
        return;
    }
    arrangement_ = std::move(arrangement);
    // A card being typed in keeps the focus as it moves to the new columns.
    const FocusHeld focus(this, columnContent_);

    // The columns are made anew in the new order; the cards move over with their state,
    // and the cards not built yet get new frames.
    for (auto& [id, frame] : frames_)
        retire(frame);
    frames_.clear();
    // Cards leave the old columns before those are deleted below, as a widget deletes its children
    // with itself.
    for (auto& [id, card] : cards_)
        card->setParent(nullptr);
    for (auto it = cards_.begin(); it != cards_.end();) {
        // Only a text card passes its file to keepsCard, so one whose section now points at
        // another file can be turned down and made anew in the loop below.
        const auto* text = qobject_cast<TextSectionView*>(it->second);
        if (!page_->keepsCard(it->first,
                              text ? std::optional<std::string>(text->file()) : std::nullopt)) {
            // The menu's button goes with the card, so its plain pointer must not stay in menus_.
            menus_.erase(it->first);
            retire(it->second);
            it = cards_.erase(it);
        } else {
            ++it;
        }
    }
    // Detached before the columns are deleted, and retired rather than deleted, because a click on
    // one of its buttons may have led here.
    if (addBlock_) addBlock_->setParent(nullptr);
    retire(addBlock_);
    addBlock_ = nullptr;
    if (columns_) {
        stack_->removeWidget(columns_);
        delete columns_;
    }

    columns_ = new PageColumns(!railIDs.empty(), columnContent_);
    for (const std::string& id : song().meta.sectionOrder) {
        // While the page is building, a missing card gets a frame for the timer to replace; once
        // the build is over, as when a section is added later, the card is made right here. A
        // section of kind none yields neither and is skipped.
        if (!cards_.contains(id)) {
            if (building_) {
                if (QWidget* frame = makeFrame(id)) frames_.emplace(id, frame);
            } else if (QWidget* card = makeCard(id, false)) {
                cards_.emplace(id, card);
            }
        }
        QWidget* section = nullptr;
        if (const auto card = cards_.find(id); card != cards_.end())
            section = card->second;
        else if (const auto frame = frames_.find(id); frame != frames_.end())
            section = frame->second;
        if (!section) continue;
        if (contains(railIDs, id))
            columns_->addRail(section);
        else
            columns_->addMain(section);
        // Changing the parent hides a widget, so cards moved over must be shown again.
        section->show();
    }
    addBlock_ = makeAddSectionBlock();
    columns_->addMain(addBlock_);
    addBlock_->show();
    // After the header (and the banner of a damaged record).
    stack_->insertWidget(stack_->count() - 1, columns_);
    columns_->show();

    // The content fills the pane up to the limit and stops there: were the limit 1200, a pane of
    // 1000 would give a minimum of 1000 and a pane of 1500 one of 1200.
    columnContent_->setMaximumWidth(limit);
    columnContent_->setMinimumWidth(std::min(limit, width));
    if (header_) header_->setSong(song(), page_->artURL());
    continueBuilding();
}

// ---- Building the cards a turn at a time ----

// A card not built yet shows its title in its place.
QWidget* SongView::makeFrame(const std::string& sectionID) const {
    const SongPageModel::Card made = page_->card(sectionID);
    if (made.kind == SongPageModel::CardKind::none) return nullptr;
    return new SectionHeader(made.title);
}

// Each card is made in a turn of its own, on a timer rather than a posted call, so that
// the window lays out, paints and answers between them; the timer goes with the page.
void SongView::continueBuilding() {
    // The header and the frames are on screen before the first card is built, so the two
    // never hold the window together.
    if (!building_ || destroying_ || !painted_) return;
    if (!frames_.empty()) {
        // Started again from now, so what falls due meanwhile goes first.
        buildTimer_->start();
        return;
    }
    // No frame is left, so the build is over: from here on layoutColumn makes a new card at once.
    // If some card is still reading, filled() waits for its report to cardRead.
    buildTimer_->stop();
    building_ = false;
    if (isFilled()) emit filled();
}

void SongView::buildNextCard() {
    // A page left is hidden until it is deleted; shown again, it goes on.
    if (isHidden()) buildTimer_->stop();
    if (!building_ || destroying_ || isHidden()) return;
    // The Takes card makes its rows in turns of its own; the next card waits for them, so
    // the two never fall in one turn: its last rows start the page's timer again.
    if (std::ranges::any_of(findChildren<TakesSection*>(), &TakesSection::isBuilding)) return;
    // In the page's order, top first.
    auto frame = frames_.begin();
    // If no id in the order has a frame, the first in the map is taken. With the order a, b, c and
    // frames for b and c, b is next.
    for (const std::string& id : song().meta.sectionOrder)
        if (const auto found = frames_.find(id); found != frames_.end()) {
            frame = found;
            break;
        }
    if (frame != frames_.end()) {
        if (QWidget* card = makeCard(frame->first, false)) {
            cards_.emplace(frame->first, card);
            columns_->replace(frame->second, card);
            card->show();
            retire(frame->second);
        }
        // Erased even when no card was made, so the build moves on instead of trying the same
        // section again.
        frames_.erase(frame);
    }
    continueBuilding();
}

// Makes the card of one section for either layout, by the kind the page model gives it; null when
// the kind is none. Each card gets its section menu and, at the end, a name and a collapse key.
// Cards that read in the background are connected to cardRead, which is how the page learns that
// it is filled.
QWidget* SongView::makeCard(const std::string& sectionID, bool onCorkboard) {
    const SongPageModel::Card made = page_->card(sectionID);
    const PackageRef owner = PackageRef::song(song().meta.id);
    QWidget* card = nullptr;
    switch (made.kind) {
        case SongPageModel::CardKind::checklist: {
            auto* checklist = new ChecklistView(models_, owner, made.file, made.title,
                                                makeSectionMenu(sectionID));
            connect(checklist, &ChecklistView::fileRead, this, &SongView::cardRead);
            card = checklist;
            break;
        }
        case SongPageModel::CardKind::takes: {
            auto* holder = new QWidget;
            auto* layout = new QVBoxLayout(holder);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(10);
            auto* takes = new TakesSection(environment_, song(), makeSectionMenu(sectionID));
            connect(takes, &TakesSection::built, this, &SongView::cardRead);
            // The controls come from the takes section, so it is made first and the header after;
            // the holder around both is the card.
            layout->addWidget(new SectionHeader(made.title, takes->controls(), holder));
            layout->addWidget(new SectionBody(takes, holder));
            card = holder;
            break;
        }
        case SongPageModel::CardKind::parts: {
            auto* daw = new DAWSection(models_, song().url, song().meta.id,
                                       new SectionHeader("DAW", makeSectionMenu(sectionID)));
            daw->setMetronome(environment_.metronome);
            daw->setSongKey(song().meta.key);
            card = daw;
            break;
        }
        case SongPageModel::CardKind::chordShapes:
            card = new ChordShapesView(models_, environment_.takes, owner, made.file,
                                       makeSectionMenu(sectionID));
            break;
        case SongPageModel::CardKind::tabs: {
            if (environment_.tabs) {
                TabsSection::Frame frame;
                frame.header = [](const QString& title, QWidget* trailing) {
                    return new SectionHeader(title, trailing);
                };
                frame.body = [](QWidget* content) { return new SectionBody(content); };
                frame.flow = [] { return new FlowRow(8); };
                card = new TabsSection(*environment_.tabs, song().meta.id,
                                       makeSectionMenu(sectionID), std::move(frame));
                break;
            }
            // Without a tabs model the card shows its header and menu.
            auto* holder = new QWidget;
            auto* layout = new QVBoxLayout(holder);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new SectionHeader(made.title, makeSectionMenu(sectionID), holder));
            layout->addStretch(1);
            card = holder;
            break;
        }
        case SongPageModel::CardKind::text: {
            auto* text = new TextSectionView(models_, owner, made.file, made.title,
                                             made.analyzesKey, makeSectionMenu(sectionID));
            connect(text, &TextSectionView::fileRead, this, &SongView::cardRead);
            card = text;
            break;
        }
        case SongPageModel::CardKind::none:
            return nullptr;
    }
    // The name is how card() finds the card inside the corkboard's own holder. The collapse key
    // also depends on the layout, through onCorkboard.
    card->setObjectName(QString::fromStdString("card." + sectionID));
    CollapseKey::set(card, page_->collapseKey(sectionID, onCorkboard));
    // Searched for once the card is complete, as a history button may sit anywhere inside it and
    // its reading counts in isFilled.
    for (auto* history : card->findChildren<HistoryButton*>())
        connect(history, &HistoryButton::badgeRead, this, &SongView::cardRead);
    return card;
}

bool SongView::isFilled() const {
    // Looks through the live children instead of keeping a count, so a card that has been retired
    // can't hold the page back, and both layouts are covered by the same test.
    if (building_) return false;
    const auto texts = findChildren<TextSectionView*>();
    const auto checklists = findChildren<ChecklistView*>();
    const auto histories = findChildren<HistoryButton*>();
    const auto chips = findChildren<TuningChip*>();
    const auto takes = findChildren<TakesSection*>();
    return std::ranges::none_of(takes, &TakesSection::isBuilding) &&
           std::ranges::none_of(texts, &TextSectionView::isReading) &&
           std::ranges::none_of(checklists, &ChecklistView::isReading) &&
           std::ranges::none_of(histories, &HistoryButton::isReading) &&
           std::ranges::none_of(chips, &TuningChip::isReading);
}

void SongView::cardRead() {
    if (destroying_) return;
    // While the page builds, the build goes on (and says when the page is filled).
    if (building_) {
        continueBuilding();
        return;
    }
    // Emitted again after each later read that leaves nothing pending, so listeners must expect it
    // more than once.
    if (isFilled()) emit filled();
}

QWidget* SongView::card(const std::string& sectionID) const {
    // On the corkboard the board's own holder is asked for and the card looked up in it by name.
    // In the column a section still shown as a frame gives null.
    if (corkboard_) {
        QWidget* holder = corkboard_->card(sectionID);
        return holder ? holder->findChild<QWidget*>(QString::fromStdString("card." + sectionID))
                      : nullptr;
    }
    const auto found = cards_.find(sectionID);
    return found == cards_.end() ? nullptr : found->second;
}

QToolButton* SongView::sectionMenu(const std::string& sectionID) const {
    const auto found = menus_.find(sectionID);
    return found == menus_.end() ? nullptr : found->second;
}

QToolButton* SongView::makeSectionMenu(const std::string& sectionID) {
    auto* button = new QToolButton;
    button->setText(QStringLiteral("\u22EF"));
    button->setFixedSize(20, 16);
    QFont dots = button->font();
    dots.setPointSizeF(14);
    dots.setBold(true);
    button->setFont(dots);
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    hideMenuIndicator(button, true);
    button->setToolTip(QStringLiteral("Hiding a section keeps its text. Add it back any time."));
    button->setAccessibleName(QStringLiteral("Section menu"));
    Color::followTone(button, [button] { Color::setTextColor(button, Color::mutedInk()); });
    auto* menu = new QMenu(button);
    button->setMenu(menu);
    // Filled each time it opens, so the entries fit the section's state at that moment; the menu
    // is a child of the button and goes with it.
    connect(menu, &QMenu::aboutToShow, this, [this, menu, sectionID] {
        menu->clear();
        for (const SongPageModel::MenuItem& item : page_->sectionMenu(sectionID)) {
            // An item without an action stands for a separator.
            if (!item.action) {
                menu->addSeparator();
                continue;
            }
            menu->addAction(item.title, this, [this, action = *item.action, sectionID] {
                page_->perform(action, sectionID);
            });
        }
    });
    menus_[sectionID] = button;
    return button;
}

QWidget* SongView::makeAddSectionBlock() {
    auto* block = new QWidget;
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Add a section"), block);
    QFont font = title->font();
    font.setPointSizeF(13);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    Color::followTone(title, [title] { Color::setTextColor(title, Color::mutedInk()); });
    layout->addWidget(title);
    auto* buttons = new QWidget(block);
    auto* row = new FlowRow(8, buttons);
    addButtons_.clear();
    // Captures locals by reference, which holds because it is only called before the function
    // returns; the action itself is moved into the connection and outlives it.
    auto add = [&](const QString& text, const std::string& id, std::function<void()> action) {
        auto* button = new QPushButton(QStringLiteral("+  ") + text, buttons);
        connect(button, &QPushButton::clicked, this, std::move(action));
        row->addWidget(button);
        addButtons_[id] = button;
    };
    for (const SongPageModel::Choice& hidden : page_->hiddenSections())
        add(MenuText::asIs(hidden.title), hidden.id,
            [this, id = hidden.id] { page_->addSection(id); });
    add(QStringLiteral("Custom\u2026"), "", [this] { setAddingCustomSection(true); });
    layout->addWidget(buttons);
    return block;
}

std::map<std::string, QPushButton*> SongView::addSectionButtons() const {
    return addButtons_;
}

void SongView::rebuildToolbar() {
    auto* bar = static_cast<QHBoxLayout*>(toolbar_->layout());
    // Item 0, the stretch, stays. takeAt hands over the layout item, deleted here, while its
    // button is only retired: the click that switches the corkboard can lead to this very rebuild.
    while (bar->count() > 1) {
        QLayoutItem* item = bar->takeAt(1);
        retire(item->widget());
        delete item;
    }
    for (const SongPageTools::ToolItem& item : page_->tools().toolbar()) {
        auto* button = new QToolButton(toolbar_);
        button->setText(item.title);
        button->setToolTip(item.help);
        button->setAutoRaise(true);
        Color::followTone(button, [button] { Color::setTextColor(button, Color::ink()); });
        bar->addWidget(button);
        switch (item.tool) {
            case SongPageTools::Tool::addSection: {
                button->setPopupMode(QToolButton::InstantPopup);
                auto* menu = new QMenu(button);
                // Listed when the toolbar is built, unlike the section menus; followSong rebuilds
                // it on every change, so the list keeps up.
                for (const SongPageModel::Choice& hidden : page_->hiddenSections())
                    menu->addAction(MenuText::asIs(hidden.title), this,
                                    [this, id = hidden.id] { page_->addSection(id); });
                menu->addSeparator();
                menu->addAction(QStringLiteral("Custom\u2026"), this,
                                [this] { setAddingCustomSection(true); });
                button->setMenu(menu);
                break;
            }
            case SongPageTools::Tool::arrange: {
                button->setPopupMode(QToolButton::InstantPopup);
                auto* menu = new QMenu(button);
                menu->addAction(QStringLiteral("Clean Up"), this,
                                [this] { page_->tools().tidyCorkboard(); });
                menu->addSeparator();
                menu->addSection(QStringLiteral("Sort By"));
                for (const SongPageTools::SortChoice& choice : SongPageTools::sortChoices)
                    menu->addAction(
                        QString::fromUtf8(choice.title), this,
                        [this, order = choice.order] { page_->tools().arrangeCorkboard(order); });
                button->setMenu(menu);
                break;
            }
            case SongPageTools::Tool::toggleCorkboard:
                connect(button, &QToolButton::clicked, this, &SongView::toggleCorkboard);
                break;
        }
    }
}

void SongView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // buildNextCard stops while the page is hidden; this picks the build up again.
    continueBuilding();
}

void SongView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (painted_) return;
    // Noted before building goes on, since continueBuilding waits for it. Later paints return
    // above.
    painted_ = true;
    continueBuilding();
}

void SongView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    dropHint_->setGeometry(rect());
    dropHint_->raise();
}

bool SongView::eventFilter(QObject* watched, QEvent* event) {
    if (column_ && watched == column_->viewport() && event->type() == QEvent::Resize) {
        const double width = column_->viewport()->width();
        if (width != page_->width()) {
            // Read before the model gets the new width. Only a change between wide and narrow
            // rearranges the cards; within one range the minimum width is all that moves, which
            // keeps dragging the window's edge cheap.
            const bool wasWide = isWide(page_->width());
            page_->setWidth(width);
            if (wasWide != isWide(width))
                layoutColumn();
            else if (columnContent_)
                columnContent_->setMinimumWidth(
                    std::min(page_->columnLimit(), static_cast<int>(width)));
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- New and deleted sections ----

void SongView::showNewSectionDialog() {
    // The dialog follows the model's flag: lowered, it closes an open dialog; raised while one is
    // open, it changes nothing.
    if (!page_->prompts().addingCustomSection()) {
        if (newSectionDialog_) newSectionDialog_->reject();
        return;
    }
    if (newSectionDialog_) return;
    auto* dialog = new QDialog(this);
    dialog->setWindowTitle(QStringLiteral("New Section"));
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(QStringLiteral("New Section"), dialog);
    QFont font = heading->font();
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    layout->addWidget(heading);
    auto* field = new QLineEdit(dialog);
    field->setPlaceholderText(QStringLiteral("Name"));
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* addButton =
        buttons->addButton(QStringLiteral("Add"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    addButton->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(dialog, &QDialog::finished, this, [this, dialog, field](int result) {
        const QString name = field->text();
        // Cleared before the flag is lowered, because that signal runs showNewSectionDialog again,
        // which would reject a dialog it still found. The name is submitted last, and only after
        // Add.
        newSectionDialog_ = nullptr;
        dialog->deleteLater();
        page_->prompts().setAddingCustomSection(false);
        if (result == QDialog::Accepted) page_->prompts().submitCustomSection(name);
    });
    newSectionDialog_ = dialog;
    dialog->open();
}

void SongView::showDeleteConfirmation() {
    if (deleteConfirmation_) {
        // Cut off before closing: the finished handler would take the closing as a refusal and
        // clear the section just asked about.
        deleteConfirmation_->disconnect(this);
        deleteConfirmation_->close();
        deleteConfirmation_->deleteLater();
        deleteConfirmation_ = nullptr;
    }
    if (!page_->prompts().deletingSection()) return;
    auto* box = new QMessageBox(this);
    box->setText(page_->prompts().deleteTitle());
    box->setInformativeText(fromView(SongSectionPrompts::deleteMessage));
    box->setStyleSheet(QStringLiteral("QLabel { min-width: 380px; }"));
    QPushButton* remove =
        box->addButton(QStringLiteral("Delete Section"), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    connect(box, &QMessageBox::finished, this, [this, box, remove] {
        // Anything but the delete button counts as a refusal, closing the box included. The
        // pointer is cleared before the model is told, as the model's signal comes back to this
        // method.
        const bool confirmed = box->clickedButton() == remove;
        deleteConfirmation_ = nullptr;
        box->deleteLater();
        if (confirmed)
            page_->prompts().confirmDeleteSection();
        else
            page_->prompts().setDeletingSection(std::nullopt);
    });
    deleteConfirmation_ = box;
    box->open();
}

// ---- Drops and the MIDI question ----

void SongView::setDropTargeted(bool targeted) {
    dropHint_->setGeometry(rect());
    dropHint_->setVisible(targeted);
    if (targeted) dropHint_->raise();
}

void SongView::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasUrls()) return;
    event->acceptProposedAction();
    setDropTargeted(true);
}

void SongView::dragLeaveEvent(QDragLeaveEvent*) {
    setDropTargeted(false);
}

void SongView::dropEvent(QDropEvent* event) {
    // Hidden before the drop is handled, as no leave event follows a drop.
    setDropTargeted(false);
    if (handleDrop(event->mimeData()->urls())) event->acceptProposedAction();
}

void SongView::showMIDIQuestion() {
    const std::optional<MIDIImportQuestion> question = drops_->midiQuestion();
    if (midiAlert_) {
        // Disconnected first, so closing a replaced box isn't passed on as the answer to keep the
        // song's values.
        midiAlert_->disconnect(this);
        midiAlert_->close();
        midiAlert_->deleteLater();
        midiAlert_ = nullptr;
    }
    if (!question) return;
    auto* box = new QMessageBox(this);
    box->setText(question->title);
    // Room for the question on one or two lines rather than a narrow column.
    box->setStyleSheet(QStringLiteral("QLabel { min-width: 380px; }"));
    box->setInformativeText(SongDrops::midiMessage(*question));
    QPushButton* use = box->addButton(QStringLiteral("Use the File's"), QMessageBox::AcceptRole);
    QPushButton* keep = box->addButton(QStringLiteral("Keep the Song's"), QMessageBox::RejectRole);
    // Escape and the close button count as keeping the song's values.
    box->setEscapeButton(keep);
    // A copy goes with the box, so the answer names the question that was shown, even if the model
    // holds another by then.
    const MIDIImportQuestion asked = *question;
    connect(box, &QMessageBox::finished, this, [this, box, use, asked] {
        const bool useFile = box->clickedButton() == use;
        // Cleared before answering, as a next question would come through showMIDIQuestion while
        // this handler still runs.
        midiAlert_ = nullptr;
        box->deleteLater();
        drops_->answerMIDIQuestion(asked, useFile);
    });
    midiAlert_ = box;
    box->open();
}

}  // namespace cadrillo
