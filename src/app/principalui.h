/*
 * Holds raw pointers to the main window's controls in one plain aggregate that has no behaviour of
 * its own. Every pointer starts null, so a member may be used only after the code that builds the
 * window has stored a control in it. Copying or destroying the struct leaves the controls
 * untouched. A const reference protects the pointers but not what they point to: TcpLink takes a
 * const PrincipalUi & and still changes captions and colours through it.
 */
#pragma once

#include <array>

// Pointers need no more than these declarations, so including this header does not pull in the
// widget headers. Code that calls a control's methods includes that class's header itself, as
// tcplink.cpp does with statuspanels.h for SBEstat.
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class LineView;
class QPushButton;
class QTextEdit;
class TraceView;
class SignalPlot;
class QToolButton;
class QWidget;
class Gauge;
class OperatorGrid;
class RadioGroup;
class StatusPanels;
class PortComboBox;

// Every control of the main window, under the name it carries in the window's
// definition (also its objectName). The window owns them; code that attaches
// behaviour reaches them through TFPrincipal::ui().
struct PrincipalUi {
    QWidget *ClientArea = nullptr; // the 653 x 573 area below the menu bar

    // Programming area
    QFrame *BUSBProgramacio = nullptr;
    QFrame *PProgramacio = nullptr;
    QLabel *LTitleProgramacio = nullptr;
    QLabel *LCaptionPort = nullptr;
    // Not the port of the TCP link: TcpLink reads that one from EPortRemot.
    QLineEdit *EPort = nullptr;
    QLabel *LCaptionPasSMS = nullptr;
    QLineEdit *EPasSMS = nullptr;
    QLabel *LCaptionBaudrate = nullptr;
    QComboBox *CBBaudrate = nullptr;
    QToolButton *BBLlegir = nullptr;
    QToolButton *BBGravar = nullptr;

    // TCP link panel
    QFrame *PIP = nullptr;
    QLabel *LCaptionIPRemot = nullptr;
    // TcpLink hands this text unchanged to connectToHost, restricted to IPv4.
    QLineEdit *EIPRemot = nullptr;
    QLabel *LCaptionPortRemot = nullptr;
    // TcpLink trims this text and accepts it only as a decimal number from 1 to 65535.
    QLineEdit *EPortRemot = nullptr;
    // The caption is also state: TcpLink::BBConectarRemotClick connects when it reads "Conectar"
    // and disconnects on other text, so rewording it in one place changes what a click does.
    QPushButton *BBConectarRemot = nullptr;
    QToolButton *BInfoSMS = nullptr;

    // USB link panel
    QFrame *PUSB = nullptr;
    QLabel *LCaptionUSB = nullptr;
    PortComboBox *CCBPort = nullptr;

    // APP-server group
    QFrame *PServidorAPP = nullptr;
    QLabel *LTitleServidorAPP = nullptr;
    QComboBox *CBIPServidor = nullptr;
    QToolButton *BAjudaAPP = nullptr;
    QLabel *LIPServidor = nullptr;
    QLineEdit *EIPServidor = nullptr;
    QLabel *LCompte = nullptr;
    QLineEdit *ECompte = nullptr;
    QLabel *LTempsPolling = nullptr;
    QLineEdit *ETempsPolling = nullptr;

    // Alarm-receiving-centre group
    QFrame *PIPReceptora = nullptr;
    QLabel *LTitleIPReceptora = nullptr;
    QComboBox *CBIPCRA = nullptr;
    QToolButton *BAjudaCra = nullptr;
    QLabel *LCaptionProtocol = nullptr;
    RadioGroup *RGProtocol = nullptr;
    QLabel *LIPPort = nullptr;
    QLineEdit *EIPCra = nullptr;
    QLabel *LAbonat = nullptr;
    QLineEdit *EAbonat = nullptr;
    QLabel *LTempsXec = nullptr;
    QLineEdit *ETempsXec = nullptr;

    // Left button column
    QFrame *PBotons = nullptr;
    QToolButton *BBLlegirEstat = nullptr;
    QToolButton *BBInfo = nullptr;
    // TcpLink shows this button again after the user ends the Internet link.
    QToolButton *BBUSB = nullptr;

    // Page area
    QTextEdit *REMemo = nullptr;
    QFrame *PPortSerie = nullptr;
    QFrame *PEstat = nullptr;

    // Status screen
    QLabel *LTitol = nullptr;
    QFrame *PModem = nullptr;
    QLabel *LTitleModem = nullptr;
    // The braces value-initialise the array, so all eight pointers start null like the single
    // members.
    std::array<QLabel *, 8> ModemCaptions{}; // "FABRICANTE :" .. "ESTADO ACTUAL:"
    // These six labels with LLocActual and LGPRS make eight, the size of ModemCaptions, but they
    // are separate members and cannot be reached by index.
    QLabel *LEst1 = nullptr;
    QLabel *LEst2 = nullptr;
    QLabel *LEst3 = nullptr;
    QLabel *LEst4 = nullptr;
    QLabel *LEst5 = nullptr;
    QLabel *LEst6 = nullptr;
    QLabel *LLocActual = nullptr;
    QLabel *LGPRS = nullptr;
    QFrame *PCircuit = nullptr;
    QLabel *LTitleCircuit = nullptr;
    QLabel *IConfigurant = nullptr;
    QLabel *IEscoltant = nullptr;
    QLabel *IConnectat = nullptr;
    QLabel *IApp = nullptr;
    QLabel *LEstat = nullptr;
    QLabel *LCaptionIP = nullptr;
    QLabel *LIP = nullptr;
    QLabel *LCaptionCobertura = nullptr;
    Gauge *GCobertura = nullptr;
    QLabel *LCob = nullptr;
    QLabel *LCaptionAlim = nullptr;
    QLabel *LAlim = nullptr;

    // Console
    LineView *MInformacio = nullptr;
    TraceView *REPortserie = nullptr;
    QToolButton *BRegistre = nullptr; // the log file on and off
    // The coverage and supply history, over the status screen.
    QFrame *PHistorial = nullptr;
    QLabel *LHistorial = nullptr;
    SignalPlot *GHistorial = nullptr;
    QToolButton *BBSortirHist = nullptr;
    QLineEdit *EEnviarArdelo = nullptr;
    QPushButton *BEnviarArdelo = nullptr;
    QLineEdit *EEnviarModul = nullptr;
    QPushButton *BEnviarModul = nullptr;
    QPushButton *BInfo = nullptr;
    QPushButton *BGsm = nullptr;
    QPushButton *BUart = nullptr;
    QPushButton *BTest = nullptr;
    QPushButton *BEsborrarREportSerie = nullptr;

    // Floating panels
    QFrame *PLlistatOp = nullptr;
    QLabel *LLlistatOp = nullptr;
    OperatorGrid *SGOperadores = nullptr;
    QToolButton *BBLlegirOp = nullptr;
    QToolButton *BBGravarOP = nullptr;
    QToolButton *BBSortirOp = nullptr;
    QFrame *PAjudaAPP = nullptr;
    QFrame *PAjudaCra = nullptr;

    // TcpLink writes both panels together: the link state in panel 0 and the activity, or an empty
    // text, in panel 1.
    StatusPanels *SBEstat = nullptr;

    // Main menu
    QMenuBar *MainMenu = nullptr;
    QMenu *MISistema = nullptr;
    QAction *MIIDriver = nullptr;
    QAction *MIISortir = nullptr;
    QMenu *MIProgramacio = nullptr;
    QAction *MIILlegir = nullptr;
    QAction *MIIGravar = nullptr;
    QAction *MIIOperadores = nullptr;
    QAction *MIEstado = nullptr;
    QAction *MIInfo = nullptr;
};
