#include "principal.h"

#include "gauge.h"
#include "lineview.h"
#include "portcombobox.h"
#include "radiogroup.h"
#include "traceview.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QToolButton>

#include <utility>

namespace {

// A caption with no colon or padding, as a screen reader should say it.
QString spoken(const QString &caption)
{
    QString text = caption.simplified();
    while (text.endsWith(u':') || text.endsWith(u' '))
        text.chop(1);
    return text;
}

} // namespace

// What a screen reader says of each control: the caption beside a field (its hover
// hint stays the description), what an icon-only button does, and what each area is.
// The captions on screen are not touched.
void TFPrincipal::nameControls()
{
    const PrincipalUi &u = m_ui;
    // Fields and lists by the caption beside them.
    const std::pair<QLabel *, QWidget *> captioned[] = {
        {u.LCaptionPort, u.EPort},
        {u.LCaptionPasSMS, u.EPasSMS},
        {u.LCaptionBaudrate, u.CBBaudrate},
        {u.LCaptionIPRemot, u.EIPRemot},
        {u.LCaptionPortRemot, u.EPortRemot},
        {u.LCaptionUSB, u.CCBPort},
        {u.LIPServidor, u.EIPServidor},
        {u.LCompte, u.ECompte},
        {u.LTempsPolling, u.ETempsPolling},
        {u.LIPPort, u.EIPCra},
        {u.LAbonat, u.EAbonat},
        {u.LTempsXec, u.ETempsXec},
    };
    for (const auto &[label, field] : captioned) {
        label->setBuddy(field);
        // The buddy gives the caption as it stands, colon and all; said plainly.
        field->setAccessibleName(spoken(label->text()));
    }
    // Two captions read the same on screen; the group each is in tells them apart.
    u.ETempsPolling->setAccessibleName(QStringLiteral("Tiempo polling del servidor de APP"));
    u.ETempsXec->setAccessibleName(QStringLiteral("Tiempo polling de la CRA"));
    u.CBIPServidor->setAccessibleName(QStringLiteral("Envío al servidor de APP"));
    u.CBIPCRA->setAccessibleName(QStringLiteral("Envío a la CRA"));
    u.RGProtocol->setAccessibleName(spoken(u.LCaptionProtocol->text()));
    // An editable list's own box is what the keyboard reaches.
    for (QComboBox *list :
         {u.CBBaudrate, static_cast<QComboBox *>(u.CCBPort), u.CBIPServidor, u.CBIPCRA})
        if (QLineEdit *box = list->lineEdit())
            box->setAccessibleName(list->accessibleName());

    // Icon-only buttons by what they do.
    u.BAjudaAPP->setAccessibleName(QStringLiteral("Asistente del servidor de APP"));
    u.BAjudaCra->setAccessibleName(QStringLiteral("Asistente de la CRA"));
    u.BInfoSMS->setAccessibleName(QStringLiteral("Código SMS"));
    u.BRegistre->setAccessibleName(QStringLiteral("Guardar el tráfico en un archivo"));

    // The console.
    u.EEnviarArdelo->setAccessibleName(QStringLiteral("Texto a enviar al ArdeloTex"));
    u.EEnviarModul->setAccessibleName(QStringLiteral("Texto a enviar al módulo"));
    u.REPortserie->setAccessibleName(QStringLiteral("Tráfico del puerto"));
    u.MInformacio->setAccessibleName(QStringLiteral("Registro de eventos"));
    u.REMemo->setAccessibleName(QStringLiteral("Ayuda"));

    // The areas, by their titles.
    u.PProgramacio->setAccessibleName(QStringLiteral("Programación"));
    u.PIP->setAccessibleName(QStringLiteral("Conexión por internet"));
    u.PUSB->setAccessibleName(QStringLiteral("Conexión por USB"));
    u.PServidorAPP->setAccessibleName(QStringLiteral("Servidor de APP"));
    u.PIPReceptora->setAccessibleName(QStringLiteral("Central receptora de alarmas"));
    u.PModem->setAccessibleName(spoken(u.LTitleModem->text()));
    u.PCircuit->setAccessibleName(spoken(u.LTitleCircuit->text()));
    u.PEstat->setAccessibleName(QStringLiteral("Estado"));
    u.PPortSerie->setAccessibleName(QStringLiteral("Consola"));
    u.GCobertura->setAccessibleName(QStringLiteral("Cobertura"));
}

bool TFPrincipal::focusNextPrevChild(bool next)
{
    // The pages and panels lie one over another and stay shown beneath the one in
    // front: Qt's own walk would take the keyboard under it, where nobody sees it.
    QWidget *start = focusWidget() ? focusWidget() : this;
    QWidget *candidate = start;
    const Qt::FocusPolicy needed = Qt::TabFocus;
    while (true) {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (!candidate || candidate == start)
            return QWidget::focusNextPrevChild(next);
        if ((candidate->focusPolicy() & needed) == needed && !candidate->focusProxy()
            && candidate->window() == this && candidate->isVisibleTo(this) && candidate->isEnabled()
            && !candidate->visibleRegion().isEmpty()) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

void TFPrincipal::keyPressEvent(QKeyEvent *event)
{
    // A button outside a dialog takes only Space; Enter comes up to the window.
    auto *button = qobject_cast<QAbstractButton *>(focusWidget());
    if (button && button->isEnabled() && event->modifiers() == Qt::NoModifier
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        button->animateClick();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
