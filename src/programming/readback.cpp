#include "readback.h"

#include "modulelink.h"
#include "writesequencer.h"

#include "moduleconfig.h"
#include "protocol.h"

void ParameterReadBack::start()
{
    if (m_writer)
        m_writer->endForReadBack();
    Request *request = m_link.readBack();
    connect(request, &Request::replied, this, &ParameterReadBack::Llegir_pantalla);
    connect(request, &Request::finished, this, [this](Request::End end) {
        if (end == Request::End::Answered)
            completed();
        else if (end == Request::End::TimedOut)
            emit progressNoted(ProgressNote::ReadIncomplete, 0);
    });
    emit progressNoted(ProgressNote::ReadingParameters, 0);
}

void ParameterReadBack::completed()
{
    m_config.setReadBackComplete();
    emit progressNoted(ProgressNote::None, 0);
}

void ParameterReadBack::Llegir_pantalla(const QString &line)
{
    emit progressNoted(ProgressNote::ReadingParameters, 0);

    // The tag is exactly three characters: "+120:7001\r" gives tag "120" and value "7001".
    if (line.indexOf(u'+') != 0 || line.indexOf(u':') != 4)
        return;
    const QString tag = line.mid(1, 3);
    QString value = line.mid(5);
    const qsizetype cr = value.indexOf(u'\r');
    // Without a carriage return the value becomes empty; whatever follows the first one is
    // dropped.
    value = cr < 0 ? QString() : value.left(cr);
    value = QString::fromLatin1(value.toLatin1()); // beyond ISO-8859-1 becomes '?'

    bool isNumber = false;
    const int tagNumber = tag.toInt(&isNumber);
    // Comparing the text with the number rejects spellings toInt() accepts, such as "012" for 12.
    if (!isNumber || !ModuleConfig::has(tagNumber) || tag != QString::number(tagNumber))
        return;
    int index = 0;
    switch (ModuleConfig::kind(tagNumber)) {
    case ModuleConfig::Kind::Text:
        m_config.setClean(tagNumber);
        m_config.setEnabled(tagNumber, true);
        m_config.setText(tagNumber, value);
        if (tagNumber == 120)
            emit gprsPortRead(value);
        break;
    case ModuleConfig::Kind::List:
        m_config.setClean(tagNumber);
        m_config.setEnabled(tagNumber, true);
        // A value that is no decimal item index selects nothing.
        if (!readDecimal(value, index) || index < 0 || index >= ModuleConfig::itemCount(tagNumber))
            index = -1;
        m_config.setIndex(tagNumber, index);
        break;
    case ModuleConfig::Kind::Radio:
        // Unreadable values and those above 2 select item 0, while a negative one selects nothing.
        // A 2 is lowered to the last item, so with two items it gives 1.
        if (!readDecimal(value, index) || index > 2)
            index = 0;
        m_config.setClean(tagNumber);
        m_config.setIndex(tagNumber,
                          index < 0 ? -1 : qMin(index, ModuleConfig::itemCount(tagNumber) - 1));
        m_config.setEnabled(tagNumber, true);
        break;
    }
    m_config.hold(tagNumber);
}
