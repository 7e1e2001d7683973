#pragma once

#include <QFont>
#include <QFrame>
#include <QRect>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// Small constructors for the window's controls: each sets the objectName, the
// parent and the pixel geometry of the window's definition in one call.

// The parameter tag a field carries, kept as the dynamic property "Tag".
void setTag(QWidget *widget, int tag);
int tagOf(const QObject *object); // 0 when the object has none

QFrame *makePanel(QWidget *parent, const char *name, const QRect &geometry,
                  QFrame::Shadow bevel = QFrame::Raised, int bevelWidth = 1);

// A label that sizes itself to its text, with its top-left corner at x, y.
QLabel *makeLabel(QWidget *parent, const char *name, int x, int y, const QString &text,
                  const QFont &font = QFont());
QLabel *makeLabel(QWidget *parent, const char *name, const QRect &geometry, const QString &text,
                  Qt::Alignment alignment, const QFont &font = QFont());
// A title band docked at the top of a panel, inside its bevel.
QLabel *makeTopBand(QFrame *parent, const char *name, int height, const QString &text,
                    const QFont &font);

QLineEdit *makeEdit(QWidget *parent, const char *name, const QRect &geometry, int maxLength = 0,
                    int tag = 0);
QComboBox *makeCombo(QWidget *parent, const char *name, const QRect &geometry,
                     const QStringList &items, bool editable, int tag = 0);
QPushButton *makeButton(QWidget *parent, const char *name, const QRect &geometry,
                        const QString &caption);
// A button with its picture above the caption.
QToolButton *makePictureButton(QWidget *parent, const char *name, const QRect &geometry,
                               const QString &caption, const QString &picture, int pictureSize);
// A small button that shows only a picture.
QToolButton *makeImageButton(QWidget *parent, const char *name, const QRect &geometry,
                             const QString &picture);
