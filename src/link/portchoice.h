#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QSerialPortInfo;
class QSettings;

// Which serial port the module is looked for on: the system's ports as listed (and
// ports named by path, which the system does not list), the one selected, the name
// kept between runs, and which ports carry the module's USB IDs. It opens nothing:
// the serial side opens the port it names.
class PortChoice : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The list as shown: every port name, and the one selected (empty when the port
    // in use is not listed).
    QStringList names() const { return m_names; }
    QString current() const { return m_current; }

    // The store that keeps the port name between runs; not owned. Without one the
    // port name is not kept.
    void setSettingsStore(QSettings *store) { m_settings = store; }
    // The saved name read from the store; false when none was saved (the default
    // name is then the one to save).
    bool loadSaved();
    // The saved name, selected if the system lists it; returns the name selected
    // (empty when it is not listed).
    QString applySaved();
    // Keeps `name` as the saved one, in the store.
    void save(const QString &name);
    // Keeps the saved name in the store again.
    void save();

    // Looks through the system's ports again; `inUse` is selected if it is listed.
    void refresh(const QString &inUse);
    // A port the system does not list (a pseudo-terminal), listed from now on.
    void addPath(const QString &name);
    // The user picked `name`.
    void select(const QString &name) { m_current = name; }

    // The name offered on a first run: the module's port when it is plugged in,
    // else "COM1".
    static QString defaultPortName();
    // A serial port whose USB IDs are the module's (nothing is sent to find out).
    static bool isModulePort(const QSerialPortInfo &info);
    // Every port of the system that carries the module's USB IDs, each device once.
    static QStringList modulePorts();
    // One name for a device however it is named (a symbolic link and its target).
    static QString deviceKey(const QString &port);

signals:
    void listChanged(const QStringList &names, const QString &current);

private:
    QStringList m_extraPorts;
    QStringList m_names;
    QString m_current;
    QString m_saved;
    QSettings *m_settings = nullptr;
};
