#pragma once

#include <QButtonGroup>
#include <QFrame>
#include <QList>

class QRadioButton;

// A captionless group of radio buttons laid out in columns, that can also have no
// item selected. itemClicked() fires whenever an item becomes the selected one,
// whether the user clicked it or the program selected it; clearing the selection
// or selecting the item already selected fires nothing. The field marking rule of
// the CRA type depends on exactly that.
class RadioGroup : public QFrame {
    Q_OBJECT
public:
    RadioGroup(const QStringList &items, int columns, QWidget *parent = nullptr);

    int count() const { return int(m_buttons.size()); }
    int itemIndex() const; // -1 when none is selected
    void setItemIndex(int index);
    QRadioButton *button(int index) const { return m_buttons.value(index); }

signals:
    void itemClicked(int index);
    // Any change of the selected item, clearing it included.
    void itemIndexChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeButtons();

    QButtonGroup m_group;
    QList<QRadioButton *> m_buttons;
    int m_columns;
};
