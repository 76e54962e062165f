#include "ui/StatusTexts.h"

#include <algorithm>

namespace brikkado {

QString NewGameText(int columns, int rows) {
    return QString("Neues Spiel %1x%2 gestartet.").arg(columns).arg(rows);
}

QString MoveText(int move, int size, int record) {
    return QString("Zug Nr. %1 | %2 Steine | Rekord: %3").arg(move).arg(size).arg(record);
}

QString GameOverText(int left) {
    return QString("Game Over – %1 Steine übrig").arg(left);
}

QString UndoneText(int move) {
    return QString("Zug Nr. %1 zurückgenommen").arg(move);
}

QString RedoneText(int move) {
    return QString("Zug Nr. %1 wiederholt").arg(move);
}

int LargestStatusNumber(QSize cells) {
    return std::max(1, cells.width() * cells.height());
}

QStringList StatusTextsWith(int n) {
    return {NewGameText(n, n), MoveText(n, n, n), GameOverText(n)};
}

} // namespace brikkado
