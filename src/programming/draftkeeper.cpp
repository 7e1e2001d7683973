#include "draftkeeper.h"

#include "moduleconfig.h"
#include "modulelink.h"
#include "operatortable.h"
#include "programmingsession.h"
#include "protocol.h"

#include <QDateTime>

namespace {

// The operator table's password column: its cells are never kept.
constexpr int PasswordColumn = 3;

} // namespace

DraftKeeper::DraftKeeper(ModuleLink &session, ProgrammingSession &programming, DraftStore store,
                         SessionClock &clock, QObject *parent)
    : QObject(parent), m_programming(programming), m_config(programming.config()),
      m_store(std::move(store)), m_saveTimer(clock.createTimer(this))
{
    connect(m_saveTimer, &ClockTimer::timeout, this, &DraftKeeper::saveNow);
    // Before the window empties the fields: this was made before it was bound.
    connect(&session, &ModuleLink::resetRequested, this, &DraftKeeper::moduleGone);
    connect(&programming, &ProgrammingSession::identified, this, &DraftKeeper::moduleIdentified);
    // Kept here: the module's identity is forgotten before a draft is saved on the
    // link's loss.
    connect(&session, &ModuleLink::linked, this,
            [this](const QByteArray &title) { m_version = QString::fromLatin1(title); });
    connect(&m_config, &ModuleConfig::readBackCompleteChanged, this, [this](bool complete) {
        if (complete)
            readBackCompleted();
    });
    connect(&m_config, &ModuleConfig::stateChanged, this, &DraftKeeper::marksChanged);
    connect(&m_config, &ModuleConfig::valueChanged, this, [this](int tag) {
        if (m_config.isModified(tag))
            marksChanged();
    });
    connect(&m_config.operators(), &QAbstractItemModel::dataChanged, this,
            &DraftKeeper::marksChanged);
    // A list read asked for by a recovery has ended.
    connect(&session.activity(), &SessionActivity::kindChanged, this,
            [this](SessionActivity::Kind kind) {
                if (kind == SessionActivity::Kind::Idle && std::exchange(m_applyAfterList, false))
                    apply();
            });
}

DraftKeeper::~DraftKeeper()
{
    if (m_saveTimer->isActive())
        saveNow();
}

void DraftKeeper::moduleIdentified(const QString &imei)
{
    if (!DraftStore::isImei(imei) || imei == m_imei)
        return;
    m_imei = imei;
    m_looked = false;
    m_failureSaid = false;
    lookForDraft();
}

void DraftKeeper::readBackCompleted()
{
    m_readBackComplete = true;
    lookForDraft();
}

void DraftKeeper::lookForDraft()
{
    // Both the module's values and its identity are needed: what differs is only
    // known once the first are in, and whose draft it is only from the second.
    if (m_looked || m_imei.isEmpty() || !m_readBackComplete)
        return;
    m_looked = true;
    Draft draft;
    DraftStore::Found found = m_store.load(m_imei, draft);
    // Old drafts go, this module's too: it is not offered a month later.
    const QDateTime now = QDateTime::currentDateTime();
    m_store.expire(now);
    if (found == DraftStore::Found::Draft && draft.saved.daysTo(now) > DraftStore::KeepDays)
        found = DraftStore::Found::None;
    switch (found) {
    case DraftStore::Found::None:
        break;
    case DraftStore::Found::SetAside:
        emit setAside(m_store.pathFor(m_imei) + QStringLiteral(".bad"));
        break;
    case DraftStore::Found::Draft:
        // A draft the module already holds in full is not offered: it is gone.
        if (const int changes = changesIn(draft); changes > 0) {
            m_offer = draft;
            emit offered(changes);
        } else {
            m_store.remove(m_imei);
        }
        break;
    }
    // What was marked before the module was known is kept from now on.
    marksChanged();
}

void DraftKeeper::marksChanged()
{
    // Not before the kept draft was looked at: it would be overwritten unseen.
    if (!m_looked)
        return;
    m_saveTimer->start(SaveAfter, true);
}

int DraftKeeper::changesIn(const Draft &draft) const
{
    int changes = int(draft.passwordsNotKept.size());
    for (auto it = draft.texts.begin(); it != draft.texts.end(); ++it)
        changes += m_config.text(it.key()) != it.value();
    for (auto it = draft.indexes.begin(); it != draft.indexes.end(); ++it)
        changes += m_config.index(it.key()) != it.value();
    // Before the operator list is read, every kept cell may differ.
    const OperatorTableModel &grid = m_config.operators();
    for (auto it = draft.cells.begin(); it != draft.cells.end(); ++it) {
        int column = 0;
        int row = 0;
        if (!operatorCellOf(it.key(), column, row))
            continue;
        changes += !grid.listRead() || grid.cell(column, row) != it.value();
    }
    return changes;
}

Draft DraftKeeper::capture() const
{
    Draft draft;
    if (m_offer)
        draft = *m_offer;
    draft.imei = m_imei;
    draft.version = m_version;
    draft.saved = QDateTime::currentDateTime();
    for (ModuleConfig::Kind kind :
         {ModuleConfig::Kind::Text, ModuleConfig::Kind::List, ModuleConfig::Kind::Radio})
        for (int tag : ModuleConfig::tagsOf(kind)) {
            if (!m_config.isModified(tag))
                continue;
            if (ModuleConfig::isPassword(tag)) {
                const QString name = QString::number(tag);
                if (!draft.passwordsNotKept.contains(name))
                    draft.passwordsNotKept << name;
            } else if (kind == ModuleConfig::Kind::Text) {
                draft.texts.insert(tag, m_config.text(tag));
            } else {
                draft.indexes.insert(tag, m_config.index(tag));
            }
        }
    const OperatorTableModel &grid = m_config.operators();
    for (int row = 1; row < OperatorRows; ++row)
        for (int column = 0; column < OperatorColumns; ++column) {
            // As a grid pass would send it: a cell that differs from the list read.
            if (grid.cell(column, row) == grid.snapshot(column, row))
                continue;
            const QString name = protocol::operatorCellName(column, row);
            if (column == PasswordColumn) {
                if (!draft.passwordsNotKept.contains(name))
                    draft.passwordsNotKept << name;
            } else {
                draft.cells.insert(name, grid.cell(column, row));
            }
        }
    return draft;
}

void DraftKeeper::saveNow()
{
    m_saveTimer->stop();
    if (m_imei.isEmpty() || !m_looked)
        return;
    QString error;
    if (!m_store.save(capture(), &error) && !std::exchange(m_failureSaid, true))
        emit saveFailed(error);
}

void DraftKeeper::moduleGone()
{
    // The fields are about to be emptied: what is marked is kept now.
    if (m_saveTimer->isActive())
        saveNow();
    m_imei.clear();
    m_version.clear();
    m_readBackComplete = false;
    m_looked = false;
    m_applyAfterList = false;
    m_offer.reset();
}

void DraftKeeper::recover()
{
    if (!m_offer)
        return;
    if (m_offer->hasCells() && !m_config.operators().listRead()) {
        m_applyAfterList = true;
        m_programming.readOperators();
        return;
    }
    apply();
}

void DraftKeeper::apply()
{
    if (!m_offer)
        return;
    const Draft draft = *std::exchange(m_offer, std::nullopt);
    // Only what differs from what the module holds now is marked.
    int parameters = 0;
    for (auto it = draft.texts.begin(); it != draft.texts.end(); ++it) {
        if (m_config.text(it.key()) == it.value())
            continue;
        m_config.setText(it.key(), it.value());
        m_config.mark(it.key());
        ++parameters;
    }
    for (auto it = draft.indexes.begin(); it != draft.indexes.end(); ++it) {
        if (m_config.index(it.key()) == it.value())
            continue;
        m_config.setIndex(it.key(), it.value());
        m_config.mark(it.key());
        ++parameters;
    }
    int cells = 0;
    OperatorTableModel &grid = m_config.operators();
    for (auto it = draft.cells.begin(); it != draft.cells.end(); ++it) {
        int column = 0;
        int row = 0;
        if (!operatorCellOf(it.key(), column, row) || grid.cell(column, row) == it.value())
            continue;
        grid.setCell(column, row, it.value());
        ++cells;
    }
    if (parameters + cells == 0 && draft.passwordsNotKept.isEmpty()) {
        m_saveTimer->stop();
        m_store.remove(m_imei);
        saveNow(); // what was marked meanwhile, if anything
        emit droppedUnneeded();
        return;
    }
    saveNow();
    emit recovered(parameters, cells, draft.passwordsNotKept);
}

void DraftKeeper::discard()
{
    if (!m_offer)
        return;
    m_offer.reset();
    m_store.remove(m_imei);
    saveNow(); // what is marked now, if anything
}

void DraftKeeper::discardKept(const QString &imei)
{
    if (imei == m_imei && m_offer) {
        discard();
        return;
    }
    m_store.remove(imei);
}
