/*
 * Drives the two wizards from static tables. press() finds the step for the current page and
 * button, shows the next page and applies the step's effect to the configuration. Typed answers
 * wait in m_answers and reach the configuration only through an effect that copies them. open()
 * saves the group's values so that cancel() can put them back. A Wizard keeps a reference to its
 * table, which must outlive it, as these static ones do.
 */
#include "wizards.h"

#include "moduleconfig.h"

namespace {

constexpr int ServerOption = 130;
constexpr int ServerAddress = 131;
constexpr int Account = 132;
constexpr int AppPolling = 133;
constexpr int CraOption = 140;
constexpr int CraAddress = 141;
constexpr int Subscriber = 142;
constexpr int CraPolling = 143;
constexpr int CraType = ModuleConfig::CraTypeTag;

using E = WizardEffect;
using From = Wizard::Set::From;

Wizard::Set item(int tag, int item)
{
    return {tag, From::Item, item, {}};
}

Wizard::Set empty(int tag)
{
    return {tag, From::Empty, -1, {}};
}

// `name` must equal the key the answer was stored under. An unknown name yields an invalid value,
// which put() turns into empty text or no selection.
Wizard::Set answer(int tag, const char *name)
{
    return {tag, From::Answer, -1, QString::fromLatin1(name)};
}

} // namespace

// Built on the first call and shared afterwards. In an effect row the first flag after the sets
// starts the entry page and the second marks the group, so the marking row passes false, true.
const Wizard::Table &Wizard::appTable()
{
    static const Table table{
        appWizardSteps(),
        {
            {E::ServerInTexecom,
             {item(ServerOption, 1), empty(ServerAddress), empty(Account), empty(AppPolling)}},
            {E::NoServer,
             {item(ServerOption, 0), empty(ServerAddress), empty(Account), empty(AppPolling)}},
            {E::StartAppEntry, {}, true},
            // Whole, past the main fields' typing limits: their checks are for the user.
            {E::CopyAppAnswers,
             {item(ServerOption, 2), answer(ServerAddress, "EAjudaIPServidor"),
              answer(Account, "EAjudaCompte"), answer(AppPolling, "EAjudaTempsPolling")}},
            {E::MarkAppGroup, {}, false, true},
        },
        {ServerOption, ServerAddress, Account, AppPolling},
        {{QStringLiteral("EAjudaIPServidor"), QString()},
         {QStringLiteral("EAjudaCompte"), QString()},
         {QStringLiteral("EAjudaTempsPolling"), QString()}},
    };
    return table;
}

// CopyCraType sets only the option and the type, leaving the address, subscriber and polling as
// they are. Its answer, RGAjudaProtocol1, has no starting value below, so StartCraEntry does not
// reset it.
const Wizard::Table &Wizard::craTable()
{
    static const Table table{
        craWizardSteps(),
        {
            {E::NoCra,
             {item(CraOption, 0), item(CraType, -1), empty(CraAddress), empty(Subscriber),
              empty(CraPolling)}},
            {E::ClearCraFields,
             {item(CraType, -1), empty(CraAddress), empty(Subscriber), empty(CraPolling)}},
            {E::StartCraEntry, {}, true},
            {E::CopyCraAnswers,
             {item(CraOption, 2), answer(CraType, "RGAjudaProtocol"),
              answer(CraAddress, "EAjudaIPCra"), answer(Subscriber, "EAjudaAbonat"),
              answer(CraPolling, "EAjudaTempsXec")}},
            {E::CopyCraType, {item(CraOption, 1), answer(CraType, "RGAjudaProtocol1")}},
            {E::MarkCraGroup, {}, false, true},
        },
        // Putting a type back is a selection like any other: the type's rule may mark it.
        {CraOption, CraType, CraAddress, Subscriber, CraPolling},
        // "Ardelo" offered first.
        {{QStringLiteral("RGAjudaProtocol"), 1},
         {QStringLiteral("EAjudaIPCra"), QString()},
         {QStringLiteral("EAjudaAbonat"), QString()},
         {QStringLiteral("EAjudaTempsXec"), QString()}},
    };
    return table;
}

Wizard::Wizard(const Table &table, ModuleConfig &config, QObject *parent)
    : QObject(parent), m_table(table), m_config(config)
{
}

void Wizard::setPage(int page)
{
    // Stored before the signal, so a slot that asks page() or isOpen() gets the new state.
    m_page = page;
    emit pageChanged(page);
}

// The backup is complete before any signal goes out, and pageChanged(0) comes before opened().
// Answers from an earlier run are kept until an effect starts the entry page or the caller
// replaces them.
void Wizard::open()
{
    m_backup.clear();
    for (int tag : m_table.group)
        m_backup.insert(tag, ModuleConfig::kind(tag) == ModuleConfig::Kind::Text
                                 ? QVariant(m_config.text(tag))
                                 : QVariant(m_config.index(tag)));
    setPage(0);
    emit opened();
}

// Call it only after open(): a tag without a backup gives an invalid value, and put() would then
// empty the field or clear its selection.
void Wizard::cancel()
{
    // Values and selections only: a field that turned red meanwhile stays red.
    for (int tag : m_table.group)
        put(tag, m_backup.value(tag));
    setPage(WizardClosed);
}

void Wizard::press(WizardButton button)
{
    if (!isOpen())
        return;
    const WizardStep *row = findWizardStep(m_table.steps, m_page, button);
    if (!row)
        return;
    // The page changes first: a step that moves the focus needs its page showing.
    if (row->next != WizardClosed)
        setPage(row->next);
    apply(row->effect);
    // Closing comes last, so whoever hears of it finds the configuration already filled in.
    if (row->next == WizardClosed)
        setPage(WizardClosed);
}

// Chooses text or index by the same test as open(), so a backup goes back in the form it was
// taken. An invalid value becomes empty text or -1.
void Wizard::put(int tag, const QVariant &value)
{
    if (ModuleConfig::kind(tag) == ModuleConfig::Kind::Text)
        m_config.setText(tag, value.toString());
    else
        m_config.setIndex(tag, value.isValid() ? value.toInt() : -1);
}

// Only the first row for the effect is used, and an effect without a row changes nothing.
void Wizard::apply(WizardEffect effect)
{
    for (const Effect &row : m_table.effects) {
        if (row.effect != effect)
            continue;
        for (const Set &set : row.sets) {
            switch (set.from) {
            case From::Item:
                put(set.tag, set.item);
                break;
            case From::Empty:
                put(set.tag, QString());
                break;
            case From::Answer:
                put(set.tag, m_answers.value(set.answer));
                break;
            }
        }
        if (row.startsEntry) {
            // Overwrites just the names listed in entryStart. The signal follows, so the controls
            // read the fresh answers.
            for (auto it = m_table.entryStart.begin(); it != m_table.entryStart.end(); ++it)
                m_answers[it.key()] = it.value();
            emit entryStarted();
        }
        // Marks every field of the group, whether or not this run changed it.
        if (row.marksGroup)
            for (int tag : m_table.group)
                m_config.mark(tag);
        return;
    }
}
