// Two arrow buttons that step a number shown in the edit to their left.
#pragma once

#include <QWidget>

#include <cstdint>

class QLineEdit;
class QToolButton;

namespace brikkado {

class TUpDown : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Min READ Min WRITE SetMin)
    Q_PROPERTY(int Max READ Max WRITE SetMax)
public:
    explicit TUpDown(QWidget* parent = nullptr);

    // The edit that shows the position; its arrow keys step it too.
    void SetAssociate(QLineEdit* edit);

    // Takes over a whole number typed into the edit within the range, then gives the
    // position; anything else typed leaves the position as it was. Not const: reading it is
    // what takes the typed number over, as the system's own up-downs do.
    std::int16_t Position();
    // Clamped to the range and shown in the edit; raises no Click.
    void SetPosition(int position);

    int Min() const { return FMin; }
    int Max() const { return FMax; }
    void SetMin(int min);
    void SetMax(int max);

    // One step up or down, as the arrows and the arrow keys make it.
    void Step(bool up);

    // What a screen reader calls the number: the edit by it, the arrows "<name>, mehr" and
    // "<name>, weniger"; the edit's description tells the range.
    void SetAccessibleName(const QString& name);

signals:
    // After a step of the arrows or arrow keys that changed the position.
    void Click(bool up);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DescribeRange();

    QToolButton* FUp;
    QToolButton* FDown;
    QLineEdit* FEdit = nullptr;
    std::int16_t FPosition = 0;
    int FMin = 0, FMax = 100;
};

} // namespace brikkado
