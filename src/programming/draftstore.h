#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// What the user marked to write and had not programmed yet, for one module (known by
// its IMEI), so that a dropped link, closing the program or a crash loses nothing.
// Passwords are never kept: the draft only remembers which ones were typed, so that
// the user can be asked to type them again.
struct Draft {
    QString imei;
    QString version; // the module's version title when the draft was saved
    QDateTime saved; // with its UTC offset
    // By tag: a text parameter's text, or a list's or the radio group's item index.
    QMap<int, QString> texts;
    QMap<int, int> indexes;
    // By cell name ("A13"): the operator table's cells.
    QMap<QString, QString> cells;
    // Marked passwords whose values were not kept: tags as numbers, cells by name.
    QStringList passwordsNotKept;

    // The changes a recovery can put back.
    int size() const { return int(texts.size() + indexes.size() + cells.size()); }
    bool isEmpty() const { return size() == 0 && passwordsNotKept.isEmpty(); }
    bool hasCells() const { return !cells.isEmpty(); }

    friend bool operator==(const Draft &a, const Draft &b)
    {
        return a.imei == b.imei && a.version == b.version && a.saved == b.saved
               && a.texts == b.texts && a.indexes == b.indexes && a.cells == b.cells
               && a.passwordsNotKept == b.passwordsNotKept;
    }
};

// One file per module under $XDG_STATE_HOME/ardelo-config/drafts/, only its owner
// can read or enter. A file that cannot be read as a draft is set aside (renamed
// ".bad"), never half-applied.
class DraftStore {
public:
    static constexpr int KeepDays = 30;

    // $XDG_STATE_HOME/ardelo-config/drafts; ~/.local/state stands for a variable
    // that is unset, empty or not an absolute path. On Windows, the user's local
    // AppData\ardelo-config\drafts.
    static QString defaultFolder();
    // An IMEI a file may be named after: 1 to 20 digits.
    static bool isImei(const QString &imei);

    explicit DraftStore(QString folder = defaultFolder()) : m_folder(std::move(folder)) {}
    QString folder() const { return m_folder; }
    QString pathFor(const QString &imei) const;

    enum class Found { None, Draft, SetAside };
    // SetAside: the module's file was corrupt and is now "<imei>.json.bad".
    Found load(const QString &imei, Draft &draft) const;
    // Writes the whole draft, replacing the module's file; an empty draft removes it.
    bool save(const Draft &draft, QString *error = nullptr) const;
    void remove(const QString &imei) const;
    // Every readable draft, newest first. Corrupt files are set aside on the way.
    QList<Draft> list() const;
    // Removes the drafts saved more than KeepDays before `now`; how many went.
    int expire(const QDateTime &now) const;

    static QByteArray toJson(const Draft &draft);
    // False when `json` is not a draft of this program.
    static bool fromJson(const QByteArray &json, Draft &draft);

private:
    QString m_folder;
};
