#pragma once

#include "journal.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QObject>

class ProgrammingSession;
class QAction;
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

    // How the window says an item's end.
    static QString resultText(PassItem::Result result);

private:
    QList<JournalEntry> m_entries; // newest first
};

// "Historial de programación…": the journal's entries, for the linked module's IMEI
// by default, with a field to filter by IMEI.
class JournalDialog : public QDialog {
    Q_OBJECT
public:
    JournalDialog(const Journal &journal, const QString &imei, QWidget *parent);

    QTableView *table() const { return m_table; }
    QLineEdit *imeiFilter() const { return m_filter; }
    QLabel *note() const { return m_note; }
    JournalTableModel *model() const { return m_model; }

private:
    JournalTableModel *m_model;
    QSortFilterProxyModel *m_proxy;
    QTableView *m_table;
    QLineEdit *m_filter;
    QLabel *m_note;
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
};
