// A panel showing one colour of the table; a click on it asks for another.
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

signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TColor FColor = 0;
};

} // namespace brikkado
