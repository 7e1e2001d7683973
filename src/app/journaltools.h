#pragma once

#include "journal.h"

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
class QSortFilterProxyModel;
class QTableView;
class QWidget;

// The journal's entries as a table: date, program, IMEI, port, items, result.
class JournalTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Date, Program, Imei, Place, Result, Items, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;
    void setEntries(const QList<JournalEntry> &entries);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<JournalEntry> m_entries; // newest first
};

// "Historial de programación…": the journal's entries, for the linked module's IMEI
// by default, with a field to filter by IMEI.
class JournalDialog : public QDialog {
    Q_OBJECT
public:
    // `drafts`: whose kept changes are listed below the journal, each with its
    // module's IMEI and date, to be discarded; none: no such list.
    JournalDialog(const Journal &journal, const QString &imei, QWidget *parent,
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

    JournalTableModel *m_model;
    QSortFilterProxyModel *m_proxy;
    QTableView *m_table;
    QLineEdit *m_filter;
    QLabel *m_note;
    DraftKeeper *m_keeper;
    QLabel *m_draftsTitle = nullptr;
    QTableWidget *m_drafts = nullptr;
    QPushButton *m_discardDraft = nullptr;
};

// The window's part of the journal: a line for every write pass the programming
// session ends ("Programar", the operator list's "Programar", the wizards' passes),
// and the menu entry that shows the journal.
class JournalTools : public QObject {
    Q_OBJECT
public:
    JournalTools(QMenu *menu, QWidget *dialogParent, ProgrammingSession &programming,
                 const QString &folder, QObject *parent);

    QAction *historyAction() const { return m_history; }
    // The kept drafts the history lists; none until the window sets them.
    void setDrafts(DraftKeeper *drafts) { m_drafts = drafts; }
    const Journal &journal() const { return m_journal; }
    void showHistory();

signals:
    // The journal cannot be written; said once.
    void failed(const QString &text);

private:
    void record(const WritePass &pass);

    Journal m_journal;
    ProgrammingSession &m_programming;
    QWidget *m_dialogParent;
    QAction *m_history;
    DraftKeeper *m_drafts = nullptr;
};
