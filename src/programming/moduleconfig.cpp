/*
 * Keeps the module's parameters in two parallel lists, tags and values, with each one's shown
 * value, state, enabled flag and the value the module is known to hold. Fixed tables sort the tags
 * into texts, lists and the radio group and give their captions and limits. The value setters
 * check the tag, store the value and then emit, so a slot already reads the new value. They do not
 * touch the state: mark(), setClean() and reject() do that.
 */
#include "moduleconfig.h"

#include "protocol.h"

namespace {

// has() and kind() sort tags by these three lists, and the constructor joins them into m_tags. A
// tag added here also needs a row in Fields, or its caption and field name come back empty.
const QList<int> TextTags{120, 180, 131, 132, 133, 141, 142, 143};
const QList<int> ListTags{ModuleConfig::SpeedTag, 130, 140};
const QList<int> RadioTags{ModuleConfig::CraTypeTag};

struct FieldInfo {
    int tag;
    const char *field;
    const char *caption;
    int lengthLimit; // texts: the typing limit (0: AddressLengthLimit)
};

// The captions as the window shows them, without their trailing colon; a list has
// its group's title, and the two polling times are told apart as APP and CRA.
const FieldInfo Fields[] = {
    {120, "EPort", "Puerto de comunicación GPRS", 5},
    {180, "EPasSMS", "Password SMS", 4},
    {131, "EIPServidor", "IP/puerto del servidor", 0},
    {132, "ECompte", "Núm. cuenta", 6},
    {133, "ETempsPolling", "Tiempo polling (APP)", 3},
    {141, "EIPCra", "IP/puerto de la CRA", 0},
    {142, "EAbonat", "Abonado", 4},
    {143, "ETempsXec", "Tiempo polling (CRA)", 3},
    {ModuleConfig::SpeedTag, "CBBaudrate", "Baudrate", 0},
    {130, "CBIPServidor", "SERVIDOR DE APP", 0},
    {140, "CBIPCRA", "CENTRAL RECEPTORA DE ALARMAS", 0},
    {ModuleConfig::CraTypeTag, "RGProtocol", "Tipo de CRA", 0},
};

const FieldInfo *fieldInfo(int tag)
{
    for (const FieldInfo &f : Fields)
        if (f.tag == tag)
            return &f;
    return nullptr;
}

} // namespace

ModuleConfig::ModuleConfig(QObject *parent) : QObject(parent)
{
    // Position i in m_tags belongs to position i in m_parameters; neither list changes size later,
    // so find() and at() can look up one and index the other.
    m_tags = TextTags + ListTags + RadioTags;
    m_parameters.resize(m_tags.size());
}

const QList<int> &ModuleConfig::tagsOf(Kind kind)
{
    switch (kind) {
    case Kind::Text:
        return TextTags;
    case Kind::List:
        return ListTags;
    case Kind::Radio:
        break;
    }
    return RadioTags;
}

bool ModuleConfig::has(int tag)
{
    return TextTags.contains(tag) || ListTags.contains(tag) || RadioTags.contains(tag);
}

// An unknown tag also comes out as Text, so the setters ask has() first.
ModuleConfig::Kind ModuleConfig::kind(int tag)
{
    if (ListTags.contains(tag))
        return Kind::List;
    if (RadioTags.contains(tag))
        return Kind::Radio;
    return Kind::Text;
}

const QStringList &ModuleConfig::speeds()
{
    static const QStringList items{"1200",  "2400",  "4800",  "9600",
                                   "19200", "38400", "56000", "115200"};
    return items;
}

QString ModuleConfig::fieldName(int tag)
{
    const FieldInfo *f = fieldInfo(tag);
    return f ? QString::fromLatin1(f->field) : QString();
}

QString ModuleConfig::caption(int tag)
{
    const FieldInfo *f = fieldInfo(tag);
    return f ? QString::fromUtf8(f->caption) : QString();
}

QString ModuleConfig::itemText(int tag, int index)
{
    static const QStringList appItems{QStringLiteral("NO enviar a Servidor APP"),
                                      QStringLiteral("Servidor APP programado en TexeCom"),
                                      QStringLiteral("Servidor APP programado en Ardelo")};
    static const QStringList craItems{QStringLiteral("No enviar a CRA"),
                                      QStringLiteral("CRA programada en TexeCom"),
                                      QStringLiteral("CRA programada en Ardelo")};
    static const QStringList typeItems{QStringLiteral("Norvel"), QStringLiteral("Ardelo")};
    switch (tag) {
    case SpeedTag:
        return speeds().value(index);
    case 130:
        return appItems.value(index);
    case 140:
        return craItems.value(index);
    case CraTypeTag:
        return typeItems.value(index);
    default:
        break;
    }
    return {};
}

int ModuleConfig::lengthLimit(int tag)
{
    const FieldInfo *f = fieldInfo(tag);
    // Tag 120 gives 5; 131 has 0 in the table and gives 64; the list 130 also has 0 there but
    // gives 0, as it is not a text.
    if (!f || kind(tag) != Kind::Text)
        return 0;
    return f->lengthLimit > 0 ? f->lengthLimit : AddressLengthLimit;
}

int ModuleConfig::itemCount(int tag)
{
    if (isSpeedList(tag))
        return int(speeds().size());
    switch (kind(tag)) {
    case Kind::List:
        return 3; // not sent / programmed in the panel / programmed in the module
    case Kind::Radio:
        return 2; // the two receiver types
    case Kind::Text:
        break;
    }
    return 0;
}

const ModuleConfig::Parameter *ModuleConfig::find(int tag) const
{
    const qsizetype i = m_tags.indexOf(tag);
    return i < 0 ? nullptr : &m_parameters.at(i);
}

// Callers check has() first: Q_ASSERT does nothing in release builds, so it cannot stand in for
// that check.
ModuleConfig::Parameter &ModuleConfig::at(int tag)
{
    const qsizetype i = m_tags.indexOf(tag);
    Q_ASSERT(i >= 0);
    return m_parameters[i];
}

QString ModuleConfig::text(int tag) const
{
    const Parameter *p = find(tag);
    return p ? p->text : QString();
}

int ModuleConfig::index(int tag) const
{
    const Parameter *p = find(tag);
    return p ? p->index : -1;
}

// With item 3 selected the speed list sends "9600", while list 130 with item 2 selected sends "2".
QString ModuleConfig::wireValue(int tag) const
{
    const Parameter *p = find(tag);
    if (!p)
        return {};
    switch (kind(tag)) {
    case Kind::Text:
        return p->text;
    case Kind::List:
        if (isSpeedList(tag))
            return speeds().value(p->index);
        break;
    case Kind::Radio:
        break;
    }
    return QString::number(p->index);
}

ModuleConfig::State ModuleConfig::state(int tag) const
{
    const Parameter *p = find(tag);
    return p ? p->state : State::Clean;
}

int ModuleConfig::modifiedCount() const
{
    int count = 0;
    for (const Parameter &p : m_parameters)
        count += p.state == State::Modified ? 1 : 0;
    return count;
}

bool ModuleConfig::isEnabled(int tag) const
{
    const Parameter *p = find(tag);
    return p && p->enabled;
}

void ModuleConfig::setText(int tag, const QString &text)
{
    if (!has(tag) || kind(tag) != Kind::Text)
        return;
    // Cut to one line before comparing, so a text that differs only after its first line counts as
    // unchanged and emits nothing.
    const QString value = protocol::oneLineValue(text);
    Parameter &p = at(tag);
    if (p.text == value)
        return;
    p.text = value;
    emit valueChanged(tag);
}

void ModuleConfig::setIndex(int tag, int index)
{
    if (!has(tag) || kind(tag) == Kind::Text)
        return;
    // Tag 130 has three items, so 0 to 2 are kept and 3 becomes -1, which clears the selection.
    if (index < 0 || index >= itemCount(tag))
        index = -1;
    Parameter &p = at(tag);
    // Worked out before p.index is overwritten, while the old item is still known.
    const bool selected = index >= 0 && index != p.index;
    p.index = index;
    emit valueChanged(tag);
    if (selected && kind(tag) == Kind::Radio)
        emit itemSelected(tag, index);
}

void ModuleConfig::mark(int tag)
{
    // Only a parameter already modified is skipped, so a rejected one becomes Modified again.
    if (!has(tag) || at(tag).state == State::Modified)
        return;
    at(tag).state = State::Modified;
    emit stateChanged(tag);
}

void ModuleConfig::setClean(int tag)
{
    if (!has(tag))
        return;
    // Said even when it was clean: a confirmed field is drawn again at once.
    at(tag).state = State::Clean;
    emit stateChanged(tag);
}

void ModuleConfig::reject(int tag)
{
    if (!has(tag))
        return;
    // The state goes first, so slots called by the emptying below already read Rejected. The
    // setters leave the state alone, and an index of -1 emits no itemSelected.
    at(tag).state = State::Rejected;
    emit stateChanged(tag);
    if (kind(tag) == Kind::Text)
        setText(tag, QString());
    else
        setIndex(tag, -1);
    setEnabled(tag, false);
}

void ModuleConfig::setEnabled(int tag, bool enabled)
{
    if (!has(tag) || at(tag).enabled == enabled)
        return;
    at(tag).enabled = enabled;
    emit enabledChanged(tag);
}

void ModuleConfig::hold(int tag)
{
    if (!has(tag))
        return;
    // Copies the value as it is now, so the call belongs right after a read-back or a confirmed
    // write has settled it; later edits do not reach these copies.
    Parameter &p = at(tag);
    p.held = true;
    p.heldText = p.text;
    p.heldIndex = p.index;
}

bool ModuleConfig::isHeld(int tag) const
{
    const Parameter *p = find(tag);
    return p && p->held;
}

QString ModuleConfig::heldText(int tag) const
{
    const Parameter *p = find(tag);
    return p && p->held ? p->heldText : QString();
}

int ModuleConfig::heldIndex(int tag) const
{
    const Parameter *p = find(tag);
    // -1 means either that nothing is held or that the held value has no item selected; isHeld()
    // tells them apart.
    return p && p->held ? p->heldIndex : -1;
}

void ModuleConfig::setReadBackComplete()
{
    if (m_readBackComplete)
        return;
    m_readBackComplete = true;
    emit readBackCompleteChanged(true);
}

void ModuleConfig::forgetModule()
{
    // Cleared before the early return below, since values can be held without a complete
    // read-back. Shown values and states stay as they are.
    for (Parameter &p : m_parameters) {
        p.held = false;
        p.heldText.clear();
        p.heldIndex = -1;
    }
    if (!m_readBackComplete)
        return;
    m_readBackComplete = false;
    emit readBackCompleteChanged(false);
}

QString operatorCellCaption(int column, int row)
{
    static const char *const columns[] = {"Operador", "APN", "Usuario", "Password"};
    if (column < 0 || column >= OperatorColumns)
        return {};
    return QStringLiteral("Operadora %1, %2").arg(row).arg(QLatin1String(columns[column]));
}

QString itemCaption(const QString &name)
{
    // "A13" gives column 1 and, as the name counts rows from 0, row 3 + 1: "Operadora 4, APN".
    if (name.startsWith(u'A') && name.size() == 3) {
        const QString caption = operatorCellCaption(protocol::Hextoint(name.mid(1, 1)),
                                                    protocol::Hextoint(name.mid(2, 1)) + 1);
        if (!caption.isEmpty())
            return caption;
    }
    // A name that is no number converts to 0, which has no caption, so the name itself is
    // returned.
    const QString caption = ModuleConfig::caption(name.toInt());
    return caption.isEmpty() ? name : caption;
}

bool readDecimal(const QString &text, int &value)
{
    // On failure value becomes 0 instead of keeping its old content, so the result must be
    // checked. " 12 " gives 12; an empty text fails.
    bool ok = false;
    value = text.trimmed().toInt(&ok, 10);
    return ok;
}
