// The field as a screen reader meets it: a table of cells, each at its place on the screen,
// named by what it holds, its row and its column, and pressed as a click plays it.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QWidget;

namespace brikkado {

// What the field tells of its cells; columns and rows count from 0, rects are in the field
// widget's pixels.
struct TFieldCells {
    std::function<QSize()> Size; // columns, rows
    std::function<QRect(int column, int row)> Rect;
    // What the cell holds, in a word ("Rot", "leer").
    std::function<QString(int column, int row)> Word;
    std::function<QString(int column, int row)> Description;
    // As a left click on the cell does; called from the event loop, never inside the screen
    // reader's request.
    std::function<void(int column, int row)> Press;
};

// From now on, field is a table of its cells for a screen reader.
void MakeFieldAccessible(QWidget& field, TFieldCells cells);
// The cells changed (a move, an undo, a redo, a new game): a screen reader hears of the
// cells it has asked for whose name changed, and of a new size, nothing more.
void FieldCellsChanged(QWidget& field);

} // namespace brikkado
