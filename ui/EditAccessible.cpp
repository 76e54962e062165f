#include "ui/EditAccessible.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPointer>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <map>

#include "ui/Accessible.h"
#include "ui/UpDown.h"

namespace brikkado {

namespace {

// Each edit made accessible here, and the up-down that steps it (none for a file name).
std::map<const QObject*, QPointer<TUpDown>>& Edits() {
    static std::map<const QObject*, QPointer<TUpDown>> edits;
    return edits;
}

class TEditAccessible final : public QAccessibleWidget,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface,
                              public QAccessibleValueInterface {
public:
    explicit TEditAccessible(QLineEdit* edit)
        : QAccessibleWidget(edit,
                            Edits().at(edit) ? QAccessible::SpinBox : QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        if (type == QAccessible::ValueInterface && Number())
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return Edit()->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !Edit()->isReadOnly();
        s.readOnly = Edit()->isReadOnly();
        s.selectableText = true;
        return s;
    }

    // The text: one line, one run of attributes from its start to its end.
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }
    int characterCount() const override { return int(Edit()->text().size()); }
    QString text(int startOffset, int endOffset) const override {
        return Edit()->text().mid(startOffset, std::max(0, endOffset - startOffset));
    }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
    void selection(int index, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (index != 0 || !Edit()->hasSelectedText()) return;
        *startOffset = Edit()->selectionStart();
        *endOffset = *startOffset + int(Edit()->selectedText().size());
    }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void setSelection(int, int startOffset, int endOffset) override {
        Edit()->setSelection(startOffset, endOffset - startOffset);
    }
    void removeSelection(int) override { Edit()->deselect(); }
    QRect characterRect(int offset) const override {
        const QFontMetrics metrics(Edit()->font());
        const QString shown = Edit()->text();
        // From the cursor, whose place the edit knows, scrolled or not.
        const QRect cursor = Edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int x = cursor.center().x() -
                      metrics.horizontalAdvance(shown.left(Edit()->cursorPosition())) +
                      metrics.horizontalAdvance(shown.left(offset));
        const int width = offset < shown.size() ? metrics.horizontalAdvance(shown[offset]) : 1;
        const QRect cell(x, cursor.y(), width, cursor.height());
        return QRect(Edit()->mapToGlobal(cell.topLeft()), cell.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        for (int i = 0; i < characterCount(); ++i)
            if (characterRect(i).contains(point)) return i;
        return -1;
    }
    void scrollToSubstring(int, int) override {}
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                         int* endOffset) const override {
        Bounds(offset, type, startOffset, endOffset);
        return text(*startOffset, *endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                             int* endOffset) const override {
        Bounds(offset, type, startOffset, endOffset);
        if (*startOffset <= 0) {
            *startOffset = *endOffset = -1;
            return {};
        }
        Bounds(*startOffset - 1, type, startOffset, endOffset);
        return text(*startOffset, *endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const override {
        Bounds(offset, type, startOffset, endOffset);
        if (*endOffset >= characterCount()) {
            *startOffset = *endOffset = -1;
            return {};
        }
        Bounds(*endOffset, type, startOffset, endOffset);
        return text(*startOffset, *endOffset);
    }

    void deleteText(int startOffset, int endOffset) override {
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        QString now = Edit()->text();
        now.replace(startOffset, endOffset - startOffset, text);
        Edit()->setText(now);
    }

    // The number, as the arrows step it: a value set from outside is stepped to, each step
    // as the arrows make it.
    QVariant currentValue() const override { return Edit()->text().trimmed().toInt(); }
    void setCurrentValue(const QVariant& value) override {
        TUpDown* number = Number();
        const int to = std::clamp(value.toInt(), number->Min(), number->Max());
        for (int from = number->Position(); from != to; from = number->Position())
            number->Step(to > from);
    }
    QVariant maximumValue() const override { return Number()->Max(); }
    QVariant minimumValue() const override { return Number()->Min(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }
    TUpDown* Number() const {
        const auto found = Edits().find(object());
        return found == Edits().end() ? nullptr : found->second.data();
    }
    // The character, word or sentence around offset; the whole line for anything else.
    void Bounds(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                int* endOffset) const {
        const QString shown = Edit()->text();
        const int count = int(shown.size());
        offset = std::clamp(offset, 0, count);
        QTextBoundaryFinder::BoundaryType kind;
        switch (type) {
        case QAccessible::CharBoundary:
            kind = QTextBoundaryFinder::Grapheme;
            break;
        case QAccessible::WordBoundary:
            kind = QTextBoundaryFinder::Word;
            break;
        case QAccessible::SentenceBoundary:
            kind = QTextBoundaryFinder::Sentence;
            break;
        default:
            *startOffset = 0;
            *endOffset = count;
            return;
        }
        QTextBoundaryFinder finder(kind, shown);
        finder.setPosition(offset);
        if (!finder.isAtBoundary() || offset == count) finder.toPreviousBoundary();
        *startOffset = std::max(0, int(finder.position()));
        finder.setPosition(*startOffset);
        const qsizetype next = finder.toNextBoundary();
        *endOffset = next < 0 ? count : int(next);
    }
};

// An edit being destroyed is no longer a line edit, though still in the registry until its
// QObject part goes.
QAccessibleInterface* EditFactory(const QString&, QObject* object) {
    auto* edit = qobject_cast<QLineEdit*>(object);
    if (!edit || !Edits().count(edit)) return nullptr;
    return new TEditAccessible(edit);
}

} // namespace

void MakeEditAccessible(QLineEdit& edit, TUpDown* number) {
    static const bool installed = (QAccessible::installFactory(EditFactory), true);
    (void)installed;
    Edits()[&edit] = number;
    QObject::connect(&edit, &QObject::destroyed, [&edit] { Edits().erase(&edit); });
    ReplaceMadeInterface<TEditAccessible>(edit);
    if (!number) return;
    // A changed number is told as a spin button's value, which a screen reader speaks.
    QObject::connect(&edit, &QLineEdit::textChanged, &edit, [&edit](const QString& text) {
        bool whole = false;
        const int value = text.trimmed().toInt(&whole);
        if (!whole || !QAccessible::isActive()) return;
        QAccessibleValueChangeEvent changed(&edit, value);
        QAccessible::updateAccessibility(&changed);
    });
}

} // namespace brikkado
