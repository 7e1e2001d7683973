/*
 * Turns a picture name into an SVG resource path and draws it as an icon or a pixmap, through one
 * engine that serves both public functions. Sizes reach the engine's pixmap() in device pixels; it
 * looks in the application-wide pixmap cache first and renders only on a miss. The caller then
 * sets the pixel ratio, so the picture covers the logical size asked for.
 */
#include "icons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <memory>

namespace {

QString resourceOf(const QString &name)
{
    return QStringLiteral(":/icons/%1.svg").arg(name);
}

// Draws one SVG at whatever size is asked. Linking Qt SVG directly (rather than
// relying on its icon plug-in being installed) makes the dependency visible to the
// linker and to the package's library scan.
class SvgIconEngine : public QIconEngine {
public:
    explicit SvgIconEngine(const QString &name) : m_name(name) {}

    QIconEngine *clone() const override { return new SvgIconEngine(m_name); }
    QString key() const override { return QStringLiteral("ardelo-svg"); }
    // Asking loads the SVG, so an icon whose resource is missing or unreadable counts as null.
    bool isNull() override { return !renderer().isValid(); }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // A 16 by 16 rect on a device of ratio 2 asks for 32 by 32 pixels; the ratio set on the
        // result brings it back to 16 by 16 when drawn. Setting it detaches this copy, so the
        // cached picture is unaffected.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap picture = pixmap(rect.size() * scale, mode, state);
        picture.setDevicePixelRatio(scale);
        painter->drawPixmap(rect, picture);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        if (size.isEmpty())
            return {};
        // The key holds all that sets two pictures apart here. The on/off state is left out
        // because the drawing ignores it.
        const QString cacheKey = QStringLiteral("ardelo-svg:%1:%2x%3:%4")
                                     .arg(m_name)
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(int(mode));
        QPixmap picture;
        if (QPixmapCache::find(cacheKey, &picture))
            return picture;
        picture = render(size);
        // Greyed and highlighted looks come from the style, as for any other icon.
        if (mode != QIcon::Normal && qobject_cast<QApplication *>(QCoreApplication::instance())) {
            QStyleOption option;
            option.palette = QApplication::palette();
            const QPixmap styled =
                QApplication::style()->generatedIconPixmap(mode, picture, &option);
            // A style may return nothing for a mode; the plain picture is then kept.
            if (!styled.isNull())
                picture = styled;
        }
        QPixmapCache::insert(cacheKey, picture);
        return picture;
    }

private:
    QSvgRenderer &renderer()
    {
        // Loaded on first use, so a cache hit in Normal mode needs no SVG parsing. A failed load
        // still leaves an object here, one whose isValid() is false.
        if (!m_renderer)
            m_renderer = std::make_unique<QSvgRenderer>(resourceOf(m_name));
        return *m_renderer;
    }

    QPixmap render(const QSize &size)
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage's pixels are uninitialised; an invalid SVG thus yields a fully transparent
        // picture.
        image.fill(Qt::transparent);
        QSvgRenderer &svg = renderer();
        if (svg.isValid()) {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // Keep the drawing's proportions inside the square asked for.
            QSizeF drawn = svg.defaultSize().isEmpty() ? QSizeF(size) : QSizeF(svg.defaultSize());
            drawn.scale(QSizeF(size), Qt::KeepAspectRatio);
            // A 48 by 24 drawing in a 32 by 32 square scales to 32 by 16 and starts at (0, 8),
            // centred.
            const QPointF corner((size.width() - drawn.width()) / 2,
                                 (size.height() - drawn.height()) / 2);
            svg.render(&painter, QRectF(corner, drawn));
        }
        return QPixmap::fromImage(std::move(image));
    }

    QString m_name;
    std::unique_ptr<QSvgRenderer> m_renderer;
};

qreal screenScale()
{
    auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    return gui ? gui->devicePixelRatio() : 1.0;
}

} // namespace

QIcon appIcon(const QString &name)
{
    // QIcon takes ownership of the engine.
    return QIcon(new SvgIconEngine(name));
}

QPixmap appPicture(const QString &name, int size)
{
    const qreal scale = screenScale();
    // At scale 1.25 a size of 22 gives 27.5, rounded to 28 pixels.
    const int pixels = qRound(size * scale);
    SvgIconEngine engine(name);
    QPixmap picture = engine.pixmap(QSize(pixels, pixels), QIcon::Normal, QIcon::Off);
    picture.setDevicePixelRatio(scale);
    return picture;
}
