// The floor for the game's start: a plain Qt Widgets window of the game's default size, with
// a tool bar of four buttons, a field that paints itself in one colour and a status line.
#include <QApplication>
#include <QMainWindow>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>

namespace {
class TField final : public QWidget {
public:
    TField() { setFixedSize(320, 512); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0xC0, 0, 0)); }
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Brikkado");
    QToolBar* bar = window.addToolBar("Werkzeuge");
    for (const char* name : {"Neu", "Einstellungen", "Zurück", "Vor"}) bar->addAction(name);
    window.setCentralWidget(new TField);
    window.statusBar()->showMessage("Neues Spiel 10x16 gestartet.");
    window.show();
    return app.exec();
}
