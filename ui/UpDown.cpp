#include "ui/UpDown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace brikkado {

TUpDown::TUpDown(QWidget* parent)
    : QWidget(parent), FUp(new QToolButton(this)), FDown(new QToolButton(this)) {
    for (QToolButton* button : {FUp, FDown}) {
        // Held down, an arrow keeps emitting clicked, and each repeat makes one more Step.
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    FUp->setArrowType(Qt::UpArrow);
    FDown->setArrowType(Qt::DownArrow);
    connect(FUp, &QToolButton::clicked, this, [this] { Step(true); });
    connect(FDown, &QToolButton::clicked, this, [this] { Step(false); });
}

void TUpDown::SetAssociate(QLineEdit* edit) {
    FEdit = edit;
    FEdit->installEventFilter(this);
    SetPosition(FPosition);
    DescribeRange();
}

void TUpDown::SetAccessibleName(const QString& name) {
    setAccessibleName(name);
    if (FEdit) FEdit->setAccessibleName(name);
    FUp->setAccessibleName(name + ", mehr");
    FDown->setAccessibleName(name + ", weniger");
}

void TUpDown::DescribeRange() {
    if (FEdit) FEdit->setAccessibleDescription(QString("Von %1 bis %2").arg(FMin).arg(FMax));
}

std::int16_t TUpDown::Position() {
    if (FEdit) {
        bool ok = false;
        const int typed = FEdit->text().trimmed().toInt(&ok);
        if (ok && typed >= FMin && typed <= FMax) FPosition = std::int16_t(typed);
    }
    return FPosition;
}

void TUpDown::SetPosition(int position) {
    FPosition = std::int16_t(std::clamp(position, FMin, FMax));
    if (FEdit) FEdit->setText(QString::number(FPosition));
}

void TUpDown::SetMin(int min) {
    FMin = min;
    // Starts from the stored number, so one typed but not yet read is overwritten; std::clamp
    // needs FMin <= FMax by now.
    SetPosition(FPosition);
    DescribeRange();
}

void TUpDown::SetMax(int max) {
    FMax = max;
    SetPosition(FPosition);
    DescribeRange();
}

void TUpDown::Step(bool up) {
    // Typed text counts first: 12 typed over 5 steps up to 13, not 6.
    const int from = Position();
    const int to = std::clamp(from + (up ? 1 : -1), FMin, FMax); // no wrapping at the ends
    if (to == from) return;
    SetPosition(to);
    emit Click(up);
}

// The two halves of the control's height, the upper one the smaller on odd heights.
void TUpDown::resizeEvent(QResizeEvent*) {
    FUp->setGeometry(0, 0, width(), height() / 2);
    // Height 21 splits into 10 and 11, leaving no gap.
    FDown->setGeometry(0, height() / 2, width(), height() - height() / 2);
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FEdit && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up);
            // Consumed even where Step changed nothing at the range's end.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace brikkado
