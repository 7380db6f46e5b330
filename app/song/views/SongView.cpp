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
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/audio/TakesModel.h"
#include "app/library/LibraryModels.h"
#include "app/parts/PartsModel.h"
#include "app/shell/BlankClick.h"
#include "app/shell/BundledFonts.h"
#include "app/shell/Color.h"
#include "app/shell/DamagedBanner.h"
#include "app/shell/PageAccent.h"
#include "app/song/views/ChecklistView.h"
#include "app/song/views/CorkboardView.h"
#include "app/song/views/FlowRow.h"
#include "app/song/views/SongHeader.h"
#include "app/song/views/TextSectionView.h"
#include "app/window/PageColumns.h"
#include "app/window/SectionCollapse.h"
#include "app/window/SectionHeader.h"
#include "core/model/BuiltInSection.h"
#include "core/model/CorkboardLayout.h"
#include "core/model/Take.h"
#include "core/model/TakeList.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool isCustom(const SongMeta& song, const std::string& sectionID) {
    return std::ranges::any_of(song.customSections,
                               [&](const CustomSection& s) { return s.id == sectionID; });
}

bool contains(const std::vector<std::string>& ids, const std::string& id) {
    return std::ranges::find(ids, id) != ids.end();
}

// Removes a widget now from sight and later from memory: it may be the sender of the
// action that removed it.
void retire(QWidget* widget) {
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
        const QRectF frame = QRectF(rect()).adjusted(9, 9, -9, -9);
        painter.drawRoundedRect(frame, 12, 12);
        painter.setFont(bundledFont("CourierPrime-Bold", 15));
        painter.drawText(frame, Qt::AlignCenter, fromView(dropHintText));
    }
};

void SongView::registerPage() {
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
      song_(song),
      layout_(new QVBoxLayout(this)),
      toolbar_(new QWidget(this)),
      dropHint_(new DropHint(this)) {
    setAcceptDrops(true);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    auto* toolbarLayout = new QHBoxLayout(toolbar_);
    toolbarLayout->setContentsMargins(16, 8, 16, 0);
    toolbarLayout->setSpacing(8);
    toolbarLayout->addStretch(1);
    layout_->addWidget(toolbar_);
    if (environment_.parts)
        connect(environment_.parts, &PartsModel::midiImportQuestionChanged, this,
                &SongView::showMIDIQuestion);
    applyAccent();
    buildLayout();
    showMIDIQuestion();
}

SongView::~SongView() {
    destroying_ = true;
    // The cards and the header write what is pending while the page is still whole.
    clearContent();
}

// ---- The record ----

void SongView::changeSong(const std::function<void(SongMeta&)>& change) {
    models_.records.changeSong(song_.meta.id, change);
}

void SongView::moveSection(const std::string& sectionID, int offset) {
    changeSong([&](SongMeta& meta) { meta.moveSection(sectionID, offset); });
}

bool SongView::cardScrollsItself(const SongMeta& song, const std::string& sectionID) {
    static const std::vector<std::string> scrolled{"checklist", "takes", "parts", "tabs",
                                                   "chordShapes"};
    return !contains(scrolled, sectionID) && song.sectionFileName(sectionID).has_value();
}

bool SongView::corkboardOn() const {
    return song_.meta.corkboard && song_.meta.corkboard->on;
}

std::optional<fs::path> SongView::artURL() const {
    return model_.snapshot().artURLForSong(song_.meta.id);
}

void SongView::itemChanged(const DetailView::Item& item) {
    if (destroying_ || !item.song) return;
    song_ = *item.song;
    if (!body_ || corkboardOn() != builtCorkboard_) {
        buildLayout();
        return;
    }
    if (header_) header_->setSong(song_, artURL());
    if (corkboard_) corkboard_->setSong(song_);
    if (column_) layoutColumn();
    rebuildToolbar();
    applyAccent();
}

void SongView::applyAccent() {
    PageAccent::set(this, Color::fromRGB(models_.art.accentColor(artURL())));
}

// ---- Layout ----

void SongView::clearContent() {
    // Retired first, so a reload that their last saves cause finds nothing half gone.
    QWidget* body = body_;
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
    menus_.clear();
    addButtons_.clear();
    delete body;
}

void SongView::buildLayout() {
    clearContent();
    if (destroying_) return;
    builtCorkboard_ = corkboardOn();
    if (builtCorkboard_) {
        auto* block = new QWidget;
        auto* blockLayout = new QVBoxLayout(block);
        blockLayout->setContentsMargins(0, 0, 0, 0);
        blockLayout->setSpacing(18);
        if (song_.isDamaged) {
            damaged_ =
                new DamagedBanner(QStringLiteral("song"), fromView(SongMeta::fileName), block);
            blockLayout->addWidget(damaged_);
        }
        header_ = new SongHeader(models_, environment_.takes, song_, artURL(), block);
        blockLayout->addWidget(header_);
        corkboard_ = new CorkboardView(
            models_, song_,
            [this](const std::string& id) { return cardScrollsItself(song_.meta, id); }, block,
            [this](const std::string& id) { return makeCard(id, true); }, this);
        body_ = corkboard_;
    } else {
        column_ = new QScrollArea(this);
        column_->setFrameShape(QFrame::NoFrame);
        column_->setWidgetResizable(true);
        column_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        column_->viewport()->setAutoFillBackground(false);
        column_->viewport()->installEventFilter(this);
        auto* holder = new QWidget;
        holder->setAutoFillBackground(false);
        // A click on empty page space ends text editing.
        endsEditingOnBlankClick(holder);
        auto* holderLayout = new QHBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        columnContent_ = new QWidget(holder);
        holderLayout->addWidget(columnContent_, 0, Qt::AlignLeft | Qt::AlignTop);
        holderLayout->addStretch(1);
        auto* stack = new QVBoxLayout(columnContent_);
        stack->setContentsMargins(32, 32, 32, 32);
        stack->setSpacing(32);
        if (song_.isDamaged) {
            damaged_ = new DamagedBanner(QStringLiteral("song"), fromView(SongMeta::fileName),
                                         columnContent_);
            stack->addWidget(damaged_);
        }
        header_ = new SongHeader(models_, environment_.takes, song_, artURL(), columnContent_);
        stack->addWidget(header_);
        stack_ = stack;
        stack->addStretch(1);
        column_->setWidget(holder);
        // The scroll area fills its page with the window colour; the page ground shows.
        holder->setAutoFillBackground(false);
        body_ = column_;
        layoutColumn();
    }
    layout_->addWidget(body_, 1);
    rebuildToolbar();
    dropHint_->raise();
}

bool SongView::railShown() const {
    return columns_ && columns_->isWide();
}

void SongView::layoutColumn() {
    const bool wide = isWide(width_);
    const auto& order = song_.meta.sectionOrder;
    std::vector<std::string> railIDs;
    if (wide)
        for (const std::string& id : order)
            if (id == "checklist" || id == "chordShapes") railIDs.push_back(id);

    // What the columns show; while it stays, so do they, and a field being typed in
    // keeps its focus through the reloads that saves cause.
    std::string arrangement = wide ? "wide" : "narrow";
    for (const std::string& id : order) {
        const auto file = song_.meta.sectionFileName(id);
        arrangement += "|" + id + ":" + song_.meta.sectionTitle(id) + ":" + file.value_or("");
    }
    for (const std::string& id : song_.meta.hiddenSections())
        arrangement += "|hidden:" + id + ":" + song_.meta.sectionTitle(id);
    if (columns_ && arrangement == arrangement_) {
        if (header_) header_->setSong(song_, artURL());
        return;
    }
    arrangement_ = arrangement;

    // The columns are made anew in the new order; the cards move over with their state.
    for (auto& [id, card] : cards_)
        card->setParent(nullptr);
    for (auto it = cards_.begin(); it != cards_.end();) {
        // A section gone from the page, or a custom section whose file changed.
        const bool shown = contains(order, it->first);
        const auto* text = qobject_cast<TextSectionView*>(it->second);
        const bool moved = text && song_.meta.sectionFileName(it->first) != text->file();
        if (!shown || moved) {
            menus_.erase(it->first);
            retire(it->second);
            it = cards_.erase(it);
        } else {
            ++it;
        }
    }
    if (addBlock_) addBlock_->setParent(nullptr);
    retire(addBlock_);
    addBlock_ = nullptr;
    if (columns_) {
        stack_->removeWidget(columns_);
        delete columns_;
    }

    columns_ = new PageColumns(wide && !railIDs.empty(), columnContent_);
    for (const std::string& id : order) {
        if (!cards_.contains(id))
            if (QWidget* card = makeCard(id, false)) cards_.emplace(id, card);
        const auto found = cards_.find(id);
        if (found == cards_.end()) continue;
        if (contains(railIDs, id))
            columns_->addRail(found->second);
        else
            columns_->addMain(found->second);
        found->second->show();
    }
    addBlock_ = makeAddSectionBlock();
    columns_->addMain(addBlock_);
    addBlock_->show();
    // After the header (and the banner of a damaged record).
    stack_->insertWidget(stack_->count() - 1, columns_);
    columns_->show();

    const int limit = wide ? 1500 : 860;
    columnContent_->setMaximumWidth(limit);
    columnContent_->setMinimumWidth(std::min(limit, std::max(0, static_cast<int>(width_))));
    if (header_) header_->setSong(song_, artURL());
}

QWidget* SongView::makeCard(const std::string& sectionID, bool onCorkboard) {
    const SongMeta& meta = song_.meta;
    const PackageRef owner = PackageRef::song(meta.id);
    const QString title = QString::fromStdString(meta.sectionTitle(sectionID));
    QWidget* card = nullptr;
    if (sectionID == "checklist") {
        card = new ChecklistView(models_, owner,
                                 std::string(*builtInFileName(BuiltInSection::checklist)),
                                 QStringLiteral("Checklist"), makeSectionMenu(sectionID));
    } else if (sectionID == "takes" || sectionID == "parts" || sectionID == "tabs" ||
               sectionID == "chordShapes") {
        // These cards come with their own areas; until then their header and menu show.
        auto* holder = new QWidget;
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new SectionHeader(title, makeSectionMenu(sectionID), holder));
        layout->addStretch(1);
        card = holder;
    } else if (const auto file = meta.sectionFileName(sectionID)) {
        card = new TextSectionView(models_, owner, *file, title, sectionID == "chords",
                                   makeSectionMenu(sectionID));
    }
    if (!card) return nullptr;
    card->setObjectName(QString::fromStdString("card." + sectionID));
    // The column and the corkboard keep a section's folding apart.
    CollapseKey::set(
        card, QString::fromStdString(onCorkboard ? "board." + meta.id.text() + "." + sectionID
                                                 : "song." + sectionID));
    return card;
}

QWidget* SongView::card(const std::string& sectionID) const {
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
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; padding: 0; } "
                       "QToolButton::menu-indicator { image: none; width: 0; }"));
    button->setToolTip(QStringLiteral("Hiding a section keeps its text. Add it back any time."));
    button->setAccessibleName(QStringLiteral("Section menu"));
    Color::followTone(button, [button] { Color::setTextColor(button, Color::mutedInk()); });
    auto* menu = new QMenu(button);
    button->setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, [this, menu, sectionID] {
        menu->clear();
        if (!corkboardOn()) {
            menu->addAction(QStringLiteral("Move Up"), this,
                            [this, sectionID] { moveSection(sectionID, -1); });
            menu->addAction(QStringLiteral("Move Down"), this,
                            [this, sectionID] { moveSection(sectionID, 1); });
            menu->addSeparator();
        }
        menu->addAction(QStringLiteral("Hide Section"), this, [this, sectionID] {
            changeSong([&](SongMeta& meta) { meta.removeSection(sectionID); });
        });
        if (isCustom(song_.meta, sectionID))
            menu->addAction(QStringLiteral("Delete Section\u2026"), this,
                            [this, sectionID] { setDeletingSection(sectionID); });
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
    auto add = [&](const QString& text, const std::string& id, std::function<void()> action) {
        auto* button = new QPushButton(QStringLiteral("+  ") + text, buttons);
        connect(button, &QPushButton::clicked, this, std::move(action));
        row->addWidget(button);
        addButtons_[id] = button;
    };
    for (const std::string& id : song_.meta.hiddenSections())
        add(QString::fromStdString(song_.meta.sectionTitle(id)), id,
            [this, id] { changeSong([&](SongMeta& meta) { meta.addSection(id); }); });
    add(QStringLiteral("Custom\u2026"), "", [this] { setAddingCustomSection(true); });
    layout->addWidget(buttons);
    return block;
}

std::map<std::string, QPushButton*> SongView::addSectionButtons() const {
    return addButtons_;
}

void SongView::rebuildToolbar() {
    auto* bar = static_cast<QHBoxLayout*>(toolbar_->layout());
    while (bar->count() > 1) {
        QLayoutItem* item = bar->takeAt(1);
        retire(item->widget());
        delete item;
    }
    auto tool = [&](const QString& text, const QString& help) {
        auto* button = new QToolButton(toolbar_);
        button->setText(text);
        button->setToolTip(help);
        button->setAutoRaise(true);
        Color::followTone(button, [button] { Color::setTextColor(button, Color::ink()); });
        bar->addWidget(button);
        return button;
    };
    const UUID id = song_.meta.id;
    if (corkboardOn()) {
        QToolButton* add =
            tool(QStringLiteral("Add Section"), QStringLiteral("Add a section as a new card"));
        add->setPopupMode(QToolButton::InstantPopup);
        auto* addMenu = new QMenu(add);
        for (const std::string& section : song_.meta.hiddenSections())
            addMenu->addAction(
                QString::fromStdString(song_.meta.sectionTitle(section)), this,
                [this, section] { changeSong([&](SongMeta& meta) { meta.addSection(section); }); });
        addMenu->addSeparator();
        addMenu->addAction(QStringLiteral("Custom\u2026"), this,
                           [this] { setAddingCustomSection(true); });
        add->setMenu(addMenu);

        QToolButton* arrange = tool(
            QStringLiteral("Arrange"),
            QStringLiteral("Clean Up lines the cards up on the grid; Sort By orders them (zoom "
                           "with View \u25B8 Zoom In / Zoom Out)"));
        arrange->setPopupMode(QToolButton::InstantPopup);
        auto* arrangeMenu = new QMenu(arrange);
        arrangeMenu->addAction(QStringLiteral("Clean Up"), this,
                               [this, id] { models_.corkboard.tidyCorkboard(id); });
        arrangeMenu->addSeparator();
        arrangeMenu->addSection(QStringLiteral("Sort By"));
        const std::pair<const char*, CorkboardLayout::SortOrder> orders[] = {
            {"Name", CorkboardLayout::SortOrder::name},
            {"Size", CorkboardLayout::SortOrder::size},
            {"Last Edited", CorkboardLayout::SortOrder::lastEdited}};
        for (const auto& [name, order] : orders)
            arrangeMenu->addAction(QString::fromUtf8(name), this, [this, id, order] {
                models_.corkboard.arrangeCorkboard(id, order);
            });
        arrange->setMenu(arrangeMenu);
    }
    QToolButton* toggle =
        corkboardOn()
            ? tool(QStringLiteral("Column"), QStringLiteral("Show this song as one column"))
            : tool(
                  QStringLiteral("Corkboard"),
                  QStringLiteral("Show this song as a corkboard of cards you can move and resize"));
    connect(toggle, &QToolButton::clicked, this, &SongView::toggleCorkboard);
}

void SongView::toggleCorkboard() {
    models_.corkboard.setCorkboardOn(!corkboardOn(), song_.meta.id);
}

void SongView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    dropHint_->setGeometry(rect());
    dropHint_->raise();
}

bool SongView::eventFilter(QObject* watched, QEvent* event) {
    if (column_ && watched == column_->viewport() && event->type() == QEvent::Resize) {
        const double width = column_->viewport()->width();
        if (width != width_) {
            const bool wasWide = isWide(width_);
            width_ = width;
            if (wasWide != isWide(width_)) {
                layoutColumn();
            } else if (columnContent_) {
                const int limit = isWide(width_) ? 1500 : 860;
                columnContent_->setMinimumWidth(std::min(limit, static_cast<int>(width_)));
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- New and deleted sections ----

void SongView::setAddingCustomSection(bool adding) {
    if (!adding) {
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
        newSectionDialog_ = nullptr;
        dialog->deleteLater();
        if (result == QDialog::Accepted) submitCustomSection(name);
    });
    newSectionDialog_ = dialog;
    dialog->open();
}

void SongView::submitCustomSection(const QString& name) {
    const std::string title(text::trimSpaces(name.toStdString()));
    if (title.empty()) return;
    changeSong([&](SongMeta& meta) { meta.addCustomSection(title); });
}

void SongView::setDeletingSection(std::optional<std::string> sectionID) {
    deletingSection_ = std::move(sectionID);
    if (deleteConfirmation_) {
        deleteConfirmation_->disconnect(this);
        deleteConfirmation_->close();
        deleteConfirmation_->deleteLater();
        deleteConfirmation_ = nullptr;
    }
    if (!deletingSection_) return;
    auto* box = new QMessageBox(this);
    box->setText(QStringLiteral("Delete \u201C") +
                 QString::fromStdString(song_.meta.sectionTitle(*deletingSection_)) +
                 QStringLiteral("\u201D for good?"));
    box->setInformativeText(
        QStringLiteral("Its text and history are removed. This can't be "
                       "undone (Hide Section keeps the text instead)."));
    box->setStyleSheet(QStringLiteral("QLabel { min-width: 380px; }"));
    QPushButton* remove =
        box->addButton(QStringLiteral("Delete Section"), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    connect(box, &QMessageBox::finished, this, [this, box, remove] {
        const bool confirmed = box->clickedButton() == remove;
        deleteConfirmation_ = nullptr;
        box->deleteLater();
        if (confirmed) confirmDeleteSection();
        deletingSection_.reset();
    });
    deleteConfirmation_ = box;
    box->open();
}

void SongView::confirmDeleteSection() {
    if (!deletingSection_) return;
    const std::string sectionID = *deletingSection_;
    // A pending save of the section's text lands before its file goes.
    models_.texts.flushPendingSaves();
    models_.texts.removeCustomSection(song_.meta.id, sectionID);
}

// ---- Drops and the MIDI question ----

bool SongView::handleDrop(const QList<QUrl>& urls) {
    std::vector<fs::path> midi;
    std::vector<fs::path> audio;
    for (const QUrl& url : urls) {
        // Only files on this computer: anything else is never fetched.
        if (!url.isLocalFile()) continue;
        const fs::path file = url.toLocalFile().toStdString();
        const std::string extension = text::lowercased(file.extension().string());
        if (extension == ".mid" || extension == ".midi")
            midi.push_back(file);
        else if (isAudioFileName(file.filename().string()))
            audio.push_back(file);
    }
    if (environment_.parts) {
        // A copy: each import may reload the library the song came from.
        const SongNode song = song_;
        for (const fs::path& file : midi)
            environment_.parts->importMIDI(file, song);
    }
    if (audio.empty()) return !midi.empty();
    if (!contains(song_.meta.sectionOrder, "takes"))
        changeSong([](SongMeta& meta) { meta.addSection("takes"); });
    // Analysing the new takes comes with the takes card.
    models_.takes.importTakes(audio, song_.meta.id);
    return true;
}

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
    setDropTargeted(false);
    if (handleDrop(event->mimeData()->urls())) event->acceptProposedAction();
}

void SongView::showMIDIQuestion() {
    PartsModel* parts = environment_.parts;
    const std::optional<MIDIImportQuestion> question =
        parts ? parts->midiImportQuestion() : std::nullopt;
    if (midiAlert_) {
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
    box->setInformativeText(question->message + fromView(midiMessageEnding));
    QPushButton* use = box->addButton(QStringLiteral("Use the File's"), QMessageBox::AcceptRole);
    QPushButton* keep = box->addButton(QStringLiteral("Keep the Song's"), QMessageBox::RejectRole);
    box->setEscapeButton(keep);
    const MIDIImportQuestion asked = *question;
    connect(box, &QMessageBox::finished, this, [this, box, use, asked] {
        const bool useFile = box->clickedButton() == use;
        midiAlert_ = nullptr;
        box->deleteLater();
        if (environment_.parts) environment_.parts->answerMIDIImport(asked, useFile);
    });
    midiAlert_ = box;
    box->open();
}

}  // namespace cadrillo
