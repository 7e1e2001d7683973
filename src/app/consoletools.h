#pragma once

#include "commandhistory.h"
#include "tracelog.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class LinkSelector;
class QAction;
class QLineEdit;
class LineView;
class QPushButton;
class QSettings;
class QToolButton;
class QWidget;
class TraceView;

// The console's tools for long diagnosis: the trace's own menu ("Buscar…",
// "Guardar traza…", "Registrar en archivo", "Borrar"), the log button beside "Test",
// the log file, and the send boxes' history. Settings (the trace's line limit, the
// log file and its rotation, the histories) are read when it is made and kept as
// they change.
class ConsoleTools : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QWidget *window = nullptr; // where the shortcuts live
        QWidget *page = nullptr;   // the console page: Ctrl+F and Ctrl+S act while it shows
        QList<QWidget *> pages;    // the pages it is shown among
        TraceView *trace = nullptr;
        LineView *eventLog = nullptr; // the status reports' events, beside the trace
        QToolButton *logButton = nullptr;
        QPushButton *clearButton = nullptr; // "Borrar"
        QLineEdit *moduleBox = nullptr;     // "Enviar al ArdeloTex"
        QPushButton *moduleSend = nullptr;
        QLineEdit *gsmBox = nullptr; // "Enviar al GSM"
        QPushButton *gsmSend = nullptr;
    };

    ConsoleTools(const Widgets &widgets, LinkSelector &session, QObject *parent);
    ~ConsoleTools() override;

    // The file dialogs; tests replace them. Each returns the chosen path, or an
    // empty string when the user cancels.
    std::function<QString()> pickLogFile;
    std::function<QString()> pickTraceFile;
    // A warning for the user; the window supplies it.
    std::function<void(const QString &text)> showWarning;

    QAction *findAction() const { return m_find; }
    QAction *saveAction() const { return m_save; }
    QAction *logAction() const { return m_log; }
    QAction *clearAction() const { return m_clear; }
    TraceLog &log() { return m_traceLog; }
    CommandHistory &moduleHistory() { return m_moduleHistory; }
    CommandHistory &gsmHistory() { return m_gsmHistory; }

    // "Registrar en archivo": starts or stops the log; the first start asks for the
    // file and keeps it in the settings.
    void setLogging(bool on);
    // "Guardar traza…": what the trace holds now, in the log's line format.
    bool saveTrace(const QString &path, QString *error = nullptr) const;

    static const QString LogFailedText; // "%1" the file, "%2" the reason

    // Setting names.
    static const char LineLimitKey[];
    static const char LogFileKey[];
    static const char LogSizeKey[];
    static const char LogKeepKey[];
    static const char ModuleHistoryKey[];
    static const char GsmHistoryKey[];

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool pageShows() const;
    void showLogState();
    void remember(CommandHistory &history, const char *key, const QString &text);

    Widgets m_w;
    std::unique_ptr<QSettings> m_settings;
    TraceLog m_traceLog;
    CommandHistory m_moduleHistory;
    CommandHistory m_gsmHistory;
    QAction *m_find;
    QAction *m_save;
    QAction *m_log;
    QAction *m_clear;
};
