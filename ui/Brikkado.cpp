// The program start: the application, the main window, the settings dialog, the event loop;
// on the way out the settings are written.
#include <QFont>
#include <QIcon>

#include "ui/Application.h"
#include "ui/Main.h"
#include "ui/Setup.h"

using namespace brikkado;

int main(int argc, char** argv) {
    // Whole device pixels on a high-density screen: the field is scaled, never blurred.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
    TApplication app(argc, argv);
    QApplication::setApplicationName("Brikkado");
    QIcon icon(":/icon32.xpm");
    icon.addFile(":/icon16.xpm");
    QApplication::setWindowIcon(icon);
    QFont font("Tahoma");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    QApplication::setFont(font);

    MainForm = new TMainForm;
    TApplication::Guard([] { MainForm->FormCreate(); });
    SetupForm = new TSetupForm;
    TApplication::Guard([] { SetupForm->FormCreate(); });
    MainForm->show();
    const int result = app.exec();

    TApplication::Guard([] { MainForm->FormDestroy(); });
    delete SetupForm;
    delete MainForm;
    return result;
}
