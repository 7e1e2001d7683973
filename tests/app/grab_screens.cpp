// Saves pictures of the main window for a visual check of the layout: the window
// as it starts, each page in front, the operator list, and the controls enabled
// and filled as they are while a module is linked.
//   app_grab_screens [output folder]
#include "draftbar.h"
#include "draftkeeper.h"
#include "fakewindow.h"
#include "gauge.h"
#include "intervaltimer.h"
#include "journaltools.h"
#include "operatorgrid.h"
#include "principal.h"
#include "programmingparts.h"
#include "writesequencer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <cstdio>
#include <initializer_list>

namespace {

void save(QWidget *widget, const QString &folder, const char *name)
{
    const QString path = QDir(folder).filePath(QLatin1String(name) + QStringLiteral(".png"));
    widget->grab().save(path);
    printf("%s\n", qPrintable(path));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");

    // With a second argument, the TCP port of a running ardelo-sim on this machine:
    // the window as it links to that module over TCP and after the user disconnects.
    if (argc > 2) {
        TFPrincipal live;
        live.showMessage = [](QMessageBox::Icon, const QString &) {};
        live.show();
        live.ui().EIPRemot->setText(QStringLiteral("127.0.0.1"));
        live.ui().EPortRemot->setText(QString::fromLocal8Bit(argv[2]));
        live.ui().BBConectarRemot->click();
        (void)QTest::qWaitFor(
            [&] { return live.linkSelector().moduleLink().state().sessionOpen(); }, 10000);
        (void)QTest::qWaitFor(
            [&] {
                return live.linkSelector().moduleLink().activity().kind()
                       == SessionActivity::Kind::Idle;
            },
            10000);
        QTest::qWait(2500); // a status report or two
        save(&live, folder, "live_tcp_linked");
        live.ui().BBConectarRemot->click();
        QTest::qWait(4000); // the serial supervisor's next ticks, nothing on the port
        save(&live, folder, "live_tcp_ended");
    }

    // No module here: the supervisor's ticks would reset what the pictures fill in, so
    // its clock stands still.
    ManualClock clock;
    QTemporaryDir drafts; // the pictures' kept changes, not the user's
    StartOptions options;
    options.draftsFolder = drafts.path();
    const std::unique_ptr<TFPrincipal> held = windowOnClock(clock, options);
    TFPrincipal &window = *held;
    window.show();
    // The first activation shows the status screen; let it pass before anything is
    // filled in.
    window.activateWindow();
    app.processEvents();
    const PrincipalUi &u = window.ui();
    save(&window, folder, "principal_start");

    TFPrincipal::bringToFront(u.REMemo);
    save(&window, folder, "principal_help");
    u.REMemo->moveCursor(QTextCursor::End);
    save(&window, folder, "principal_help_end");

    TFPrincipal::bringToFront(u.PPortSerie);
    save(&window, folder, "principal_console");

    TFPrincipal::bringToFront(u.PEstat);
    TFPrincipal::showInFront(u.PLlistatOp);
    save(&window, folder, "principal_operators");
    u.PLlistatOp->hide();

    // Everything enabled and filled, to see the longest texts in place.
    for (QWidget *w : std::initializer_list<QWidget *>{u.PServidorAPP, u.PIPReceptora, u.CBBaudrate,
                                                       u.EPort, u.EPasSMS, u.BBLlegir, u.BBGravar})
        w->setEnabled(true);
    u.CBIPServidor->setCurrentIndex(1);
    u.CBIPCRA->setCurrentIndex(2);
    u.EPort->setText(QStringLiteral("10001"));
    u.EPasSMS->setText(QStringLiteral("1234"));
    u.EIPServidor->setText(QStringLiteral("203.0.113.25/9000"));
    u.ECompte->setText(QStringLiteral("100237"));
    u.ETempsPolling->setText(QStringLiteral("15"));
    u.EIPCra->setText(QStringLiteral("198.51.100.40/5001"));
    u.EAbonat->setText(QStringLiteral("0421"));
    u.ETempsXec->setText(QStringLiteral("10"));
    u.LTitol->setText(QStringLiteral("Ardelo GPRS v2.14"));
    u.LEst1->setText(QStringLiteral("Quectel"));
    u.LEst6->setText(QStringLiteral("Movistar"));
    u.LEst3->setText(QStringLiteral("M95FAR02A08"));
    u.LEst2->setText(QStringLiteral("M95"));
    u.LEst4->setText(QStringLiteral("861234567890123"));
    u.LEst5->setText(QStringLiteral("8934071234567890123"));
    u.LLocActual->setText(QStringLiteral("2F1A,7C3D"));
    u.LGPRS->setText(QStringLiteral("Conectado GPRS"));
    u.LIP->setText(QStringLiteral("10.123.45.67/10001"));
    u.GCobertura->setValue(6);
    u.LCob->setText(QStringLiteral("6 de 9"));
    u.LCob->show();
    u.LAlim->setText(QStringLiteral("12,4 V"));
    u.LEstat->setText(QStringLiteral("App o bidireccional"));
    u.IApp->show();
    app.processEvents();
    save(&window, folder, "principal_linked");

    // The offer of changes kept from before a lost link, and what it says once they
    // are back.
    emit window.drafts().offered(3);
    app.processEvents();
    save(&window, folder, "draft_offer");
    emit window.drafts().recovered(2, 1, {QStringLiteral("180"), QStringLiteral("A32")});
    app.processEvents();
    save(&window, folder, "draft_recovered");
    window.draftBar().hide();
    Draft kept;
    kept.imei = QStringLiteral("861234567890456");
    kept.saved = QDateTime::currentDateTime().addDays(-2);
    kept.texts = {{132, QStringLiteral("100240")}, {143, QStringLiteral("45")}};
    window.drafts().store().save(kept);

    // The "Programación" menu with its configuration-file entries.
    u.MIProgramacio->popup(window.mapToGlobal(QPoint(0, 0)));
    app.processEvents();
    save(u.MIProgramacio, folder, "menu_programacion");
    u.MIProgramacio->hide();

    u.SGOperadores->setEnabled(true);
    const char *header[] = {"Operador", "APN", "Usuario", "Password"};
    for (int column = 0; column < 4; ++column)
        u.SGOperadores->setCell(column, 0, QString::fromLatin1(header[column]));
    u.SGOperadores->setCell(0, 1, QStringLiteral("Movistar"));
    u.SGOperadores->setCell(1, 1, QStringLiteral("movistar.es"));
    u.SGOperadores->setCell(2, 1, QStringLiteral("MOVISTAR"));
    u.SGOperadores->setCell(3, 1, QStringLiteral("MOVISTAR"));
    TFPrincipal::showInFront(u.PLlistatOp);
    save(&window, folder, "principal_operators_filled");
    u.PLlistatOp->hide();

    // Both wizards as they open, over the filled window.
    for (QAbstractButton *open : {u.BAjudaAPP, u.BAjudaCra}) {
        open->setEnabled(true);
        open->click();
        app.processEvents();
        save(&window, folder, open == u.BAjudaAPP ? "wizard_app" : "wizard_cra");
        u.PAjudaAPP->hide();
        u.PAjudaCra->hide();
    }

    // The report of a write that left items unconfirmed, over the window.
    emit window.programming().passLeftUnconfirmed({{QStringLiteral("143"), ItemResult::Unanswered},
                                                   {QStringLiteral("144"), ItemResult::Refused},
                                                   {QStringLiteral("A13"), ItemResult::Differs},
                                                   {QStringLiteral("131"), ItemResult::NotValid},
                                                   {QStringLiteral("180"), ItemResult::NotSent}});
    app.processEvents();
    if (auto *box = window.findChild<QMessageBox *>()) {
        box->adjustSize();
        app.processEvents();
        save(box, folder, "write_report");
        box->close();
    }

    // "Historial de programación…" with a few passes of two modules, in a journal of
    // its own.
    QTemporaryDir journalFolder;
    Journal journal(journalFolder.path());
    const auto pass = [&journal](const QString &imei, const QString &program, int minutesAgo,
                                 const QList<PassItem> &items, const QString &end) {
        JournalEntry e;
        e.time = QDateTime::currentDateTime().addSecs(-60 * minutesAgo);
        e.program = program;
        e.programVersion = QStringLiteral(ARDELO_VERSION);
        e.module = {QStringLiteral("ArdeloTex GPRS Ver 2.07:SIM"), imei,
                    ModuleIdentity::Transport::Serial, QStringLiteral("/dev/ttyACM0")};
        e.items = items;
        e.end = end;
        journal.append(e);
    };
    using R = ItemResult;
    pass(QStringLiteral("861234567890123"), QStringLiteral("ardelo-cli"), 90,
         {{"132", QStringLiteral("123456"), "100237", R::Confirmed},
          {"141", QStringLiteral("198.51.100.20/9000"), "198.51.100.40/5001", R::Confirmed}},
         QStringLiteral("programado"));
    pass(QStringLiteral("861234567890123"), QStringLiteral("ardelo-config"), 5,
         {{"120", QStringLiteral("10001"), "10005", R::Confirmed},
          {"180", QStringLiteral("1234"), "4321", R::Confirmed},
          {"143", QStringLiteral("30"), "45", R::Refused}},
         QString());
    pass(QStringLiteral("861234567890456"), QStringLiteral("ardelo-cli"), 3, {},
         QStringLiteral("ya coincidía"));
    JournalQueue shown(journalFolder.path(), {});
    const auto loaded = [&app](JournalDialog &dialog) {
        QDeadlineTimer deadline(5000);
        while (dialog.model()->loading() && !deadline.hasExpired())
            app.processEvents(QEventLoop::AllEvents, 20);
    };
    JournalDialog history(shown, QStringLiteral("861234567890123"), &window, &window.drafts());
    history.show();
    loaded(history);
    app.processEvents();
    save(&history, folder, "journal_history");
    history.imeiFilter()->clear();
    loaded(history);
    app.processEvents();
    save(&history, folder, "journal_history_all");
    return 0;
}
