/*
 * Shows the journal of programming passes in a dialog and ties that dialog, the journal and its
 * recorder to a menu entry. JournalTools owns the queue, feeds it through the recorder and opens a
 * JournalDialog on request. The dialog's table model asks the queue for a page and returns at
 * once; the page comes back later through pageRead(), which appends the rows and emits loaded(),
 * on which the dialog resizes its columns and renews its notes. The ticket of the request in
 * flight links the two halves: it tells a current answer from an outdated one and holds back a
 * second request meanwhile.
 */
#include "journaltools.h"

#include "draftkeeper.h"
#include "moduleconfig.h"

#include "programmingsession.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Joins a pass's items as "caption: value (result)", separated by "; ". An item without a caption
// goes by its raw name, and a secret one shows the journal's mask in place of its value, so
// neither the cell nor its tooltip reveals it.
QString itemsText(const JournalEntry &entry)
{
    QStringList items;
    for (const PassItem &item : entry.items)
        items << QStringLiteral("%1: %2 (%3)")
                     .arg(itemCaption(item.name).isEmpty() ? item.name : itemCaption(item.name),
                          PassItem::isSecret(item.name) ? QString::fromLatin1(Journal::Masked)
                                                        : item.value,
                          itemresult::words(item.result));
    return items.join(QStringLiteral("; "));
}

} // namespace

JournalTableModel::JournalTableModel(JournalQueue &journal, QObject *parent)
    : QAbstractTableModel(parent), m_journal(journal)
{
    connect(&journal, &JournalQueue::pageRead, this, &JournalTableModel::pageRead);
}

// Starts the list afresh for another filter. Rows, continuation point and error all belong to the
// old filter, so they go together inside one model reset; the table stays empty until pageRead()
// gets the answer.
void JournalTableModel::setFilter(const QString &imeiPart)
{
    beginResetModel();
    m_filter = imeiPart;
    m_entries.clear();
    m_next.reset();
    m_error.clear();
    // A page asked for before this filter is no answer to it.
    m_ticket = m_journal.readPage(m_filter, std::nullopt, PageSize);
    endResetModel();
}

void JournalTableModel::pageRead(quint64 ticket, const Journal::Page &page, bool empty)
{
    // Typing in the filter can leave several requests unanswered. If ticket 7 was replaced by 8,
    // the page for 7 is dropped here, and so is any page that comes while no ticket is held, since
    // an empty optional differs from every number.
    if (ticket != m_ticket)
        return;
    // Released before the rows go in and loaded() is emitted, because canFetchMore() refuses for
    // as long as a ticket is held.
    m_ticket.reset();
    m_next = page.next;
    m_error = page.error;
    // Taken only while no rows are held: once there are entries, a later page has no say in
    // whether the journal is empty.
    if (m_entries.isEmpty())
        m_journalEmpty = empty;
    if (!page.entries.isEmpty()) {
        // The range is inclusive and must be announced before the list grows: with 50 rows held
        // and 20 arriving it is 50 to 69. An empty page would give a last row before the first,
        // hence the check above.
        beginInsertRows({}, int(m_entries.size()), int(m_entries.size() + page.entries.size() - 1));
        m_entries += page.entries;
        endInsertRows();
    }
    emit loaded();
}

// The view asks this as the user scrolls towards the end. There is more only when the last page
// left a continuation point, and not while a request is pending, or the same page would be asked
// for twice.
bool JournalTableModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_next.has_value() && !m_ticket;
}

void JournalTableModel::fetchMore(const QModelIndex &parent)
{
    // The conditions of canFetchMore() again, for a caller that did not ask first; m_next must
    // hold a value to continue from.
    if (parent.isValid() || !m_next || m_ticket)
        return;
    m_ticket = m_journal.readPage(m_filter, m_next, PageSize);
}

int JournalTableModel::rowCount(const QModelIndex &parent) const
{
    // A table has no children: a valid parent must give 0 here and in columnCount(), as Qt's model
    // rules require.
    return parent.isValid() ? 0 : int(m_entries.size());
}

int JournalTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Display and tooltip get the same text, so a cell cut by its column's width can still be read in
// full by hovering over it.
QVariant JournalTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size()
        || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const JournalEntry &e = m_entries.at(index.row());
    switch (index.column()) {
    case Date:
        return Journal::shownTime(e.time);
    case Program:
        return e.program;
    case Imei:
        return e.module.imei.isEmpty() ? QStringLiteral("-") : e.module.imei;
    case Place:
        return e.module.place;
    case Items:
        return e.items.isEmpty() ? QStringLiteral("-") : itemsText(e);
    case Result:
        return Journal::outcomeText(e);
    default:
        return {};
    }
}

QVariant JournalTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Looked up by column number, so the order must follow the columns that data() switches on. A
    // section outside the list gives an empty title.
    static const QStringList titles{QStringLiteral("Fecha"),     QStringLiteral("Programa"),
                                    QStringLiteral("IMEI"),      QStringLiteral("Puerto"),
                                    QStringLiteral("Resultado"), QStringLiteral("Datos")};
    return titles.value(section);
}

JournalDialog::JournalDialog(JournalQueue &journal, const QString &imei, QWidget *parent,
                             DraftKeeper *drafts)
    : QDialog(parent), m_journal(journal), m_model(new JournalTableModel(journal, this)),
      m_table(new QTableView(this)), m_filter(new QLineEdit(this)), m_note(new QLabel(this)),
      m_keeper(drafts)
{
    setObjectName(QStringLiteral("FHistorial"));
    setWindowTitle(QStringLiteral("Historial de programación"));
    resize(620, 380);
    m_model->setFilter(imei.trimmed());
    m_table->setModel(m_model);
    m_table->setObjectName(QStringLiteral("TVHistorial"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_filter->setObjectName(QStringLiteral("EFiltroIMEI"));
    m_filter->setPlaceholderText(QStringLiteral("Todos los módulos"));
    m_filter->setClearButtonEnabled(true);
    m_filter->setMaxLength(20);
    // Set before textChanged is connected: the model already got this filter above, and a signal
    // now would ask for the first page a second time.
    m_filter->setText(imei);
    connect(m_filter, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_model->setFilter(text.trimmed()); });
    m_note->setObjectName(QStringLiteral("LHistorialNota"));
    m_note->setWordWrap(true);
    bool firstPage = true;
    // The columns are fitted to every page that arrives, but the window grows only with the first.
    // The flag lives in the mutable lambda, so a size the user chose afterwards is not overridden
    // when more rows load.
    connect(m_model, &JournalTableModel::loaded, this, [this, firstPage]() mutable {
        m_table->resizeColumnsToContents();
        if (std::exchange(firstPage, false))
            fitToColumns();
        showNotes();
    });
    showNotes();

    auto *filterLabel = new QLabel(QStringLiteral("IMEI:"), this);
    filterLabel->setBuddy(m_filter);
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filter, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Cerrar"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_note);
    // Without a keeper the section for kept changes is not built at all, so listDrafts(), which
    // uses the keeper and these widgets unchecked, may only be called from inside this branch.
    if (m_keeper) {
        m_draftsTitle = new QLabel(QStringLiteral("Cambios sin programar guardados:"), this);
        m_drafts = new QTableWidget(0, 3, this);
        m_drafts->setObjectName(QStringLiteral("TVBorradores"));
        m_drafts->setHorizontalHeaderLabels(
            {QStringLiteral("IMEI"), QStringLiteral("Guardado"), QStringLiteral("Cambios")});
        m_drafts->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_drafts->setSelectionMode(QAbstractItemView::SingleSelection);
        m_drafts->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_drafts->verticalHeader()->hide();
        m_drafts->horizontalHeader()->setStretchLastSection(true);
        m_drafts->setMaximumHeight(110);
        m_drafts->setAccessibleName(QStringLiteral("Cambios sin programar guardados"));
        m_draftsTitle->setBuddy(m_drafts);
        m_discardDraft = new QPushButton(QStringLiteral("Descartar"), this);
        m_discardDraft->setObjectName(QStringLiteral("BDescartarGuardado"));
        m_discardDraft->setEnabled(false);
        connect(m_drafts, &QTableWidget::itemSelectionChanged, this,
                [this] { m_discardDraft->setEnabled(!m_drafts->selectedItems().isEmpty()); });
        connect(m_discardDraft, &QPushButton::clicked, this, [this] {
            const QList<QTableWidgetItem *> selected = m_drafts->selectedItems();
            if (selected.isEmpty())
                return;
            // The IMEI in column 0 is the key the keeper discards by, so that cell must hold the
            // draft's IMEI unaltered. The list is then read again from the store instead of just
            // removing the row.
            m_keeper->discardKept(m_drafts->item(selected.first()->row(), 0)->text());
            listDrafts();
        });
        auto *draftsRow = new QHBoxLayout;
        draftsRow->addWidget(m_drafts, 1);
        draftsRow->addWidget(m_discardDraft, 0, Qt::AlignTop);
        layout->addWidget(m_draftsTitle);
        layout->addLayout(draftsRow);
        listDrafts();
    }
    layout->addWidget(buttons);
    m_table->setAccessibleName(QStringLiteral("Programaciones anotadas"));
    // Needs the layout in place, since it reads its margins. The first page may not have arrived
    // yet, in which case the headers alone set the width; the handler of loaded() fits again.
    fitToColumns();
}

// Rebuilds the whole note from the current state, so it can be called at any time. Several notes
// may apply at once, one per line, and with none the label is hidden and takes no room.
void JournalDialog::showNotes()
{
    QStringList notes;
    // Only when there is nothing to see yet: fetching a further page under rows already shown does
    // not bring this up.
    if (m_model->loading() && m_model->rowCount() == 0)
        notes << QStringLiteral("Leyendo el historial…");
    if (!m_model->error().isEmpty())
        notes << m_model->error();
    const QStringList skipped = m_journal.importSkipped();
    if (!skipped.isEmpty())
        notes << QStringLiteral("%1 líneas dañadas del historial antiguo no se han pasado al "
                                "historial (la primera: %2).")
                     .arg(skipped.size())
                     .arg(skipped.first());
    // Said only after a reading that ended without error, and by the flag from pageRead() rather
    // than the row count, as a filter that matches nothing also leaves the table without rows.
    if (!m_model->loading() && m_model->error().isEmpty() && m_model->journalEmpty())
        notes << QStringLiteral("Aún no se ha programado ningún módulo.");
    m_note->setText(notes.join(u'\n'));
    m_note->setVisible(!notes.isEmpty());
}

void JournalDialog::fitToColumns()
{
    // Every column as wide as what it shows, the data last, as far as the screen goes:
    // the last column stretches to the width left and would cut its text otherwise.
    int wanted = 2 * m_table->frameWidth() + m_table->verticalScrollBar()->sizeHint().width();
    // The cast is needed because QTableView makes sizeHintForColumn() protected, while it is
    // public in QAbstractItemView; the call is virtual, so the table's own version still runs.
    for (int column = 0; column < m_model->columnCount(); ++column)
        wanted +=
            std::max(static_cast<const QAbstractItemView *>(m_table)->sizeHintForColumn(column),
                     m_table->horizontalHeader()->sectionSizeHint(column));
    const QMargins margins = layout()->contentsMargins();
    wanted += margins.left() + margins.right();
    const int room = screen() ? screen()->availableGeometry().width() - 40 : wanted;
    // Grows the window but never shrinks it. At 620 wide on a 1920 screen, room is 1880: a wanted
    // 900 is taken, 400 stays at 620 and 2500 stops at 1880. The inner max keeps the upper bound
    // from falling below the lower one on a narrow screen, which std::clamp does not allow.
    resize(std::clamp(wanted, width(), std::max(width(), room)), height());
}

// Fills the table from the store from scratch; dropping all rows first also deletes their items.
void JournalDialog::listDrafts()
{
    const QList<Draft> drafts = m_keeper->store().list();
    m_drafts->setRowCount(0);
    for (const Draft &draft : drafts) {
        const int row = m_drafts->rowCount();
        m_drafts->insertRow(row);
        m_drafts->setItem(row, 0, new QTableWidgetItem(draft.imei));
        m_drafts->setItem(row, 1, new QTableWidgetItem(Journal::shownTime(draft.saved)));
        // Passwords that were changed but not kept count too: 3 kept changes and 1 such password
        // show as 4.
        m_drafts->setItem(
            row, 2,
            new QTableWidgetItem(QString::number(draft.size() + draft.passwordsNotKept.size())));
    }
    m_drafts->resizeColumnsToContents();
    // The rows are new and none is selected, so there is nothing to discard until the user picks
    // one.
    m_discardDraft->setEnabled(false);
    m_draftsTitle->setVisible(!drafts.isEmpty());
    m_drafts->setVisible(!drafts.isEmpty());
    m_discardDraft->setVisible(!drafts.isEmpty());
}

JournalTools::JournalTools(QMenu *menu, QWidget *dialogParent, ProgrammingSession &programming,
                           const QString &folder, const QString &database, int waitMs,
                           QObject *parent)
    : QObject(parent), m_journal(folder, database, waitMs),
      m_recorder(m_journal, programming, JournalRecorder::Span::Pass,
                 QStringLiteral("ardelo-config")),
      m_programming(programming), m_dialogParent(dialogParent),
      m_history(new QAction(QStringLiteral("Historial de programación…"), this))
{
    setObjectName(QStringLiteral("JournalTools"));
    m_history->setObjectName(QStringLiteral("MIIHistorial"));
    menu->addAction(m_history);
    connect(m_history, &QAction::triggered, this, &JournalTools::showHistory);
    // Passes the recorder's failure on as a full sentence for the user, so whoever listens to this
    // object need not know the recorder.
    connect(&m_recorder, &JournalRecorder::failed, this, [this](const QString &why) {
        emit failed(QStringLiteral("No se puede anotar en el historial de programación; no se "
                                   "programa nada más hasta poder anotarlo: %1")
                        .arg(why));
    });
    // Opened last, once the recorder exists and its failures are relayed.
    m_journal.open();
}

void JournalTools::showHistory()
{
    // Starts filtered by the IMEI of the module the session has identified; an empty one lists
    // every module. The dialog belongs to m_dialogParent yet uses m_journal by reference, so this
    // object must outlive it.
    auto *dialog =
        new JournalDialog(m_journal, m_programming.identity().imei, m_dialogParent, m_drafts);
    // open() returns at once instead of waiting for the dialog to close, so nobody here is left to
    // delete it; it deletes itself on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}
