#pragma once

#include "modulesim.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>

// A simulated module with a recorder on its output: every write it makes is kept
// as one chunk, so tests can look at the bytes, the lines, or how they were cut.
class SimHarness {
public:
    explicit SimHarness(ModuleSim *module = nullptr)
        : m_owned(module ? nullptr : new ModuleSim), m_module(module ? module : m_owned)
    {
        m_module->setRandomSeed(7);
        m_recorder = QObject::connect(m_module, &ModuleSim::output, m_module,
                                      [this](const QByteArray &bytes) { m_chunks.append(bytes); });
    }
    ~SimHarness()
    {
        QObject::disconnect(m_recorder);
        delete m_owned;
    }
    SimHarness(const SimHarness &) = delete;
    SimHarness &operator=(const SimHarness &) = delete;

    ModuleSim &module() { return *m_module; }

    // Sends one framed request and returns the CR-ended lines that came back at once.
    QStringList request(const QString &command)
    {
        clear();
        m_module->receive(QByteArray("\r") + command.toLatin1() + '\r');
        return lines();
    }

    QByteArray bytes() const
    {
        QByteArray all;
        for (const QByteArray &chunk : m_chunks)
            all += chunk;
        return all;
    }

    const QList<QByteArray> &chunks() const { return m_chunks; }

    // The output cut after every CR; a trailing piece without CR is left out.
    QStringList lines() const
    {
        QStringList result;
        const QString text = QString::fromLatin1(bytes());
        qsizetype start = 0;
        for (qsizetype cr = text.indexOf(u'\r'); cr >= 0; cr = text.indexOf(u'\r', start)) {
            result.append(text.mid(start, cr + 1 - start));
            start = cr + 1;
        }
        return result;
    }

    void clear() { m_chunks.clear(); }

private:
    ModuleSim *m_owned;
    ModuleSim *m_module;
    QList<QByteArray> m_chunks;
    QMetaObject::Connection m_recorder;
};
