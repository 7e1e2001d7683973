#include "fonts.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>

#include <cmath>

namespace {

// Wine's Tahoma has the widths the layout was measured with. On Linux it comes with
// Debian's fonts-wine, outside fontconfig's folders; the Windows package carries a
// copy for systems without Tahoma of their own (Wine among them).
QString wineFontFolder()
{
#ifdef Q_OS_WIN
    return QCoreApplication::applicationDirPath() + QStringLiteral("/fonts/");
#else
    return QStringLiteral("/usr/share/wine/fonts/");
#endif
}

// Whether the Tahoma drawn is the copy of Wine's registered here rather than the
// system's own.
bool ownTahomaCopy = false;

void registerWineFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    struct WineFont {
        const char *family;
        const char *file;
    };
    const WineFont fonts[] = {
        {"Tahoma", "tahoma.ttf"},
        {"Tahoma", "tahomabd.ttf"},
    };
    // Decide before registering anything: the bold file shares the regular's family.
    QStringList missing;
    for (const WineFont &font : fonts) {
        if (!QFontDatabase::hasFamily(QLatin1String(font.family)))
            missing << QLatin1String(font.family);
    }
    for (const WineFont &font : fonts) {
        const QString path = wineFontFolder() + QLatin1String(font.file);
        if (missing.contains(QLatin1String(font.family)) && QFile::exists(path)
            && QFontDatabase::addApplicationFont(path) >= 0)
            ownTahomaCopy = true;
    }
}

} // namespace

QStringList familiesFor(Face face)
{
    // Arial-metric faces are the nearest common stand-ins for all three.
    const QStringList arialLike = {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                   QStringLiteral("Nimbus Sans"), QStringLiteral("Arial")};
    switch (face) {
    case Face::Tahoma:
        return QStringList{QStringLiteral("Tahoma")} + arialLike;
    case Face::Arial:
        return QStringList{QStringLiteral("Arial")} + arialLike;
    case Face::MsSansSerif:
        // The old bitmap MS Sans Serif has no usable bold or 10 pt here; Windows
        // itself draws it with Microsoft Sans Serif, whose widths Tahoma shares.
        return QStringList{QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma")}
               + arialLike;
    }
    return arialLike;
}

QFont toolkitFont(Face face, int pointSize, int style)
{
    registerWineFonts();
    QFont font;
    QStringList families;
    for (const QString &family : familiesFor(face)) {
        if (QFontDatabase::hasFamily(family))
            families << family;
    }
    const QStringList wanted = familiesFor(face);
    const int ownFaces = face == Face::Tahoma ? 1 : face == Face::MsSansSerif ? 2 : 1;
    const bool standIn = families.isEmpty() || wanted.indexOf(families.first()) >= ownFaces;
    families << QStringLiteral("Sans Serif");
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    // Arial-metric faces run about 5 % wider than Tahoma: shrink them a little so
    // the captions still end before the field beside them.
    if (standIn && face != Face::Arial)
        font.setPointSizeF(pointSize * 0.94);
    else
        font.setPointSize(pointSize);
    font.setBold(style & Bold);
    font.setUnderline(style & Underline);
#ifdef Q_OS_WIN
    // Windows rounds 8 pt up to 11 whole pixels, as the window was drawn there at
    // first, and Windows' own Tahoma fits the layout at that size. Wine's copy, hinted
    // to whole pixels at 11 px, runs some 7 % wider and into the fields beside the
    // captions: with it, ask for the point size of the whole pixel size below (Qt lays
    // out in 96-dpi pixels and scales them for the screen), smoothed, as small glyphs
    // drawn in black and white at that size lose strokes.
    if (!standIn && ownTahomaCopy) {
        font.setPointSizeF(std::floor(font.pointSizeF() * 96 / 72) * 72 / 96);
        font.setStyleStrategy(QFont::PreferAntialias);
    }
#endif
    return font;
}
