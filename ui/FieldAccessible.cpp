#include "ui/FieldAccessible.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <unordered_map>

#include "ui/Accessible.h"

namespace brikkado {

namespace {

class TFieldAccessible;

// Every field and what it tells; the interfaces find their field's cells here.
std::map<const QWidget*, TFieldCells>& Fields() {
    static std::map<const QWidget*, TFieldCells> fields;
    return fields;
}

// A cell's name says what it holds and where; its text is what it holds alone, a word a
// screen reader's review steps over at once, so that a row reads as its colours.
class TCellAccessible final : public QAccessibleInterface,
                              public QAccessibleTableCellInterface,
                              public QAccessibleActionInterface,
                              public QAccessibleTextInterface {
public:
    TCellAccessible(QWidget* field, int column, int row)
        : FField(field), FColumn(column), FRow(row) {}

    bool isValid() const override {
        const TFieldCells* cells = Cells();
        if (!cells) return false;
        const QSize size = cells->Size();
        return FColumn >= 0 && FRow >= 0 && FColumn < size.width() && FRow < size.height();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FField ? FField->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(FField.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        const TFieldCells* cells = Cells();
        if (!cells || !isValid()) return {};
        if (t == QAccessible::Name)
            return QString("%1, Zeile %2, Spalte %3")
                .arg(cells->Word(FColumn, FRow))
                .arg(FRow + 1)
                .arg(FColumn + 1);
        if (t == QAccessible::Description) return cells->Description(FColumn, FRow);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const TFieldCells* cells = Cells();
        if (!cells || !isValid()) return {};
        const QRect cell = cells->Rect(FColumn, FRow);
        return QRect(FField->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override {
        QAccessible::State s;
        const QRect visible = FField ? FField->visibleRegion().boundingRect() : QRect();
        const TFieldCells* cells = Cells();
        if (!cells || !isValid() || !visible.intersects(cells->Rect(FColumn, FRow)))
            s.invisible = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return nullptr;
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return FColumn; }
    int rowIndex() const override { return FRow; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name != pressAction() || !isValid()) return;
        // Behind a modal dialog or box, as for the mouse, the field takes no press.
        if (const QWidget* modal = QApplication::activeModalWidget();
            modal && modal != FField->window())
            return;
        // The screen reader's request returns at once; the move runs from the event loop.
        QMetaObject::invokeMethod(
            FField.data(),
            [field = FField, column = FColumn, row = FRow] {
                const auto found = Fields().find(field.data());
                if (field && found != Fields().end()) found->second.Press(column, row);
            },
            Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    QString text(int start, int end) const override { return Word().mid(start, end - start); }
    int characterCount() const override { return int(Word().size()); }
    QRect characterRect(int) const override { return rect(); }
    int offsetAtPoint(const QPoint& point) const override {
        return rect().contains(point) ? 0 : -1;
    }
    // One run over the whole word: an empty run at its end would cut it short.
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    void scrollToSubstring(int, int) override {}

    // The name it had when it was last asked for or told: a change is told once.
    QString Told;

private:
    QString Word() const {
        const TFieldCells* cells = Cells();
        return cells && isValid() ? cells->Word(FColumn, FRow) : QString();
    }
    const TFieldCells* Cells() const {
        if (!FField) return nullptr;
        const auto found = Fields().find(FField.data());
        return found == Fields().end() ? nullptr : &found->second;
    }

    QPointer<QWidget> FField;
    int FColumn, FRow;
};

class TFieldAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TFieldAccessible(QWidget* field)
        : QAccessibleWidget(field, QAccessible::Table), FSize(Size()) {}
    ~TFieldAccessible() override {
        ForgetCells();
        if (FNowhere) QAccessible::deleteAccessibleInterface(FNowhere);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    int childCount() const override {
        const QSize size = Size();
        return size.width() * size.height();
    }
    QAccessibleInterface* child(int index) const override {
        const QSize size = Size();
        if (index < 0 || index >= size.width() * size.height()) return nullptr;
        return cellAt(index / size.width(), index % size.width());
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* cell =
            child ? const_cast<QAccessibleInterface*>(child)->tableCellInterface() : nullptr;
        return cell && child->isValid() ? cell->rowIndex() * Size().width() + cell->columnIndex()
                                        : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QSize size = Size();
        const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
        for (int r = 0; r < size.height(); ++r)
            for (int c = 0; c < size.width(); ++c)
                if (Cells().Rect(c, r).contains(at)) return cellAt(r, c);
        return nullptr;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    // Any row and column answer with a cell: Qt 6.4's bridge asks a cell what it is of every
    // place a screen reader names (Orca asks for -1, -1) without looking whether there is one.
    // Off the table it is a cell of no place, which is not valid and holds nothing.
    QAccessibleInterface* cellAt(int row, int column) const override {
        const QSize size = Size();
        // Cells kept from a field of another size would answer for other places: they go
        // first, whether or not the change was told (a screen reader that came after it).
        if (size != FSize) {
            ForgetCells();
            FSize = size;
        }
        if (row < 0 || column < 0 || row >= size.height() || column >= size.width()) {
            if (!FNowhere)
                FNowhere =
                    QAccessible::registerAccessibleInterface(new TCellAccessible(widget(), -1, -1));
            return QAccessible::accessibleInterface(FNowhere);
        }
        const int index = row * size.width() + column;
        if (const auto found = FCells.find(index); found != FCells.end())
            return QAccessible::accessibleInterface(found->second);
        auto* cell = new TCellAccessible(widget(), column, row);
        cell->Told = cell->text(QAccessible::Name);
        FCells[index] = QAccessible::registerAccessibleInterface(cell); // Qt owns it now
        return cell;
    }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override {
        return column >= 0 && column < Size().width() ? QString("Spalte %1").arg(column + 1)
                                                      : QString();
    }
    QString rowDescription(int row) const override {
        return row >= 0 && row < Size().height() ? QString("Zeile %1").arg(row + 1) : QString();
    }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return Size().width(); }
    int rowCount() const override { return Size().height(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    void CellsChanged() {
        const QSize size = Size();
        if (!FSize.isValid() && FCells.empty()) FSize = size; // made before the first game
        if (size != FSize) {
            FSize = size;
            ForgetCells();
            QAccessibleTableModelChangeEvent reset(this,
                                                   QAccessibleTableModelChangeEvent::ModelReset);
            QAccessible::updateAccessibility(&reset);
            return;
        }
        for (const auto& [index, id] : FCells) {
            auto* cell = static_cast<TCellAccessible*>(QAccessible::accessibleInterface(id));
            if (!cell) continue;
            const QString name = cell->text(QAccessible::Name);
            if (name == cell->Told) continue;
            cell->Told = name;
            QAccessibleEvent named(cell, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&named);
        }
    }

private:
    const TFieldCells& Cells() const { return Fields().at(widget()); }
    QSize Size() const {
        const auto found = Fields().find(widget());
        return found == Fields().end() ? QSize() : found->second.Size();
    }
    void ForgetCells() const {
        for (const auto& [index, id] : FCells) QAccessible::deleteAccessibleInterface(id);
        FCells.clear();
    }

    mutable std::unordered_map<int, QAccessible::Id> FCells; // the cells asked for
    mutable QAccessible::Id FNowhere = 0;                    // the cell off the table
    mutable QSize FSize; // the table's as last told, and the size its cells were made for
};

// A field being destroyed is no longer a widget, though still in the registry until its
// QObject part goes.
QAccessibleInterface* FieldFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    return widget && Fields().count(widget) ? new TFieldAccessible(widget) : nullptr;
}

} // namespace

void MakeFieldAccessible(QWidget& field, TFieldCells cells) {
    static const bool installed = (QAccessible::installFactory(FieldFactory), true);
    (void)installed;
    Fields()[&field] = std::move(cells);
    QObject::connect(&field, &QObject::destroyed, [&field] { Fields().erase(&field); });
    ReplaceMadeInterface<TFieldAccessible>(field);
}

void FieldCellsChanged(QWidget& field) {
    if (!QAccessible::isActive()) return;
    if (auto* face = dynamic_cast<TFieldAccessible*>(QAccessible::queryAccessibleInterface(&field)))
        face->CellsChanged();
}

} // namespace brikkado
