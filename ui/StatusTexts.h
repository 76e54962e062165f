// The status line's texts, in one place: the window shows them, fits its width to them, and
// the tests read them from here.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

namespace brikkado {

QString NewGameText(int columns, int rows);
QString MoveText(int move, int size, int record);
QString GameOverText(int left);
// What is told of an undo and a redo; the status line keeps its text.
QString UndoneText(int move);
QString RedoneText(int move);

// No number a status text shows exceeds the field's cell count: a group, the record and the
// blocks left are at most every cell, a move removes two or more (so there are at most half
// as many moves), and either side is at most the cells of the field.
int LargestStatusNumber(QSize cells);

// Every status text, each with every one of its numbers n: the widest a field can show, for
// n of the largest number's digits, each the font's widest.
QStringList StatusTextsWith(int n);

} // namespace brikkado
