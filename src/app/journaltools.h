#pragma once

#include "journalqueue.h"
#include "journalrecorder.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QObject>

class DraftKeeper;
class ProgrammingSession;
class QAction;
class QPushButton;
class QTableWidget;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class QWidget;

// The journal's passes as a table: date, program, IMEI, port, items, result; newest
// first, a page at a time as the view scrolls, filtered by IMEI in the database. The
// pages are read on the journal's thread: the window never waits for them.
class JournalTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Date, Program, Imei, Place, Result, Items, ColumnCount };
    static constexpr int PageSize = 200;

    JournalTableModel(JournalQueue &journal, QObject *parent = nullptr);
    // The passes whose IMEI holds `imeiPart` (empty: all); the first page is asked for
    // at once, and loaded() says when it is in.
    void setFilter(const QString &imeiPart);
    // A page is being read.
    bool loading() const { return m_ticket.has_value(); }
    // Why the journal could not be read; empty when it could.
    QString error() const { return m_error; }
    // The journal holds no pass at all (known once the first page is in).
    bool journalEmpty() const { return m_journalEmpty; }

    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    void loaded();

private:
    void pageRead(quint64 ticket, const Journal::Page &page, bool empty);

    JournalQueue &m_journal;
    QString m_filter;
    QList<JournalEntry> m_entries; // newest first
    JournalQueue::PageStart m_next;
    std::optional<quint64> m_ticket;
    QString m_error;
    bool m_journalEmpty = false;
};

// "Historial de programación…": the journal's entries, for the linked module's IMEI
// by default, with a field to filter by IMEI.
class JournalDialog : public QDialog {
    Q_OBJECT
public:
    // `drafts`: whose kept changes are listed below the journal, each with its
    // module's IMEI and date, to be discarded; none: no such list.
    JournalDialog(JournalQueue &journal, const QString &imei, QWidget *parent,
                  DraftKeeper *drafts = nullptr);

    QTableView *table() const { return m_table; }
    QLineEdit *imeiFilter() const { return m_filter; }
    QLabel *note() const { return m_note; }
    JournalTableModel *model() const { return m_model; }
    QTableWidget *draftsTable() const { return m_drafts; }
    QPushButton *discardDraftButton() const { return m_discardDraft; }

private:
    void fitToColumns();
    void listDrafts();
    void showNotes();

    JournalQueue &m_journal;
    JournalTableModel *m_model;
    QTableView *m_table;
    QLineEdit *m_filter;
    QLabel *m_note;
    DraftKeeper *m_keeper;
    QLabel *m_draftsTitle = nullptr;
    QTableWidget *m_drafts = nullptr;
    QPushButton *m_discardDraft = nullptr;
};

// The window's part of the journal: a pass for every write pass of the programming
// session ("Programar", the operator list's "Programar", the wizards' passes), each
// item recorded before its bytes leave, and the menu entry that shows the journal.
// `database`: a centre's PostgreSQL address, or empty for this machine's file. The
// journal opens on its own thread as the window starts (an older history's import
// with it); until it has, a pass's items wait for it.
class JournalTools : public QObject {
    Q_OBJECT
public:
    JournalTools(QMenu *menu, QWidget *dialogParent, ProgrammingSession &programming,
                 const QString &folder, const QString &database, int waitMs, QObject *parent);

    QAction *historyAction() const { return m_history; }
    // The kept drafts the history lists; none until the window sets them.
    void setDrafts(DraftKeeper *drafts) { m_drafts = drafts; }
    JournalQueue &journal() { return m_journal; }
    void showHistory();

signals:
    // The journal cannot be written, and the pass stopped before its next byte; said
    // once a pass.
    void failed(const QString &text);

private:
    JournalQueue m_journal;
    JournalRecorder m_recorder;
    ProgrammingSession &m_programming;
    QWidget *m_dialogParent;
    QAction *m_history;
    DraftKeeper *m_drafts = nullptr;
};
