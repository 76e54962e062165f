// A panel showing one colour of the table; a click on it, or Space or Return with the focus,
// asks for another. A screen reader knows it as a button named by its tool tip and its
// colour, in words and as its code, whose press asks as a click does.
#pragma once

#include <QFrame>

#include "platform/Graphics.h"

namespace brikkado {

class TColorPanel : public QFrame {
    Q_OBJECT
public:
    explicit TColorPanel(QWidget* parent);
    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    // "<tool tip>: <colour in words>, #RRGGBB"
    QString AccessibleText() const;

signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TColor FColor = 0;
};

} // namespace brikkado
