#include "ui/Application.h"

#include <QFont>
#include <QLocale>
#include <QMessageBox>
#include <QThreadPool>

#include <exception>
#include <new>

#include "platform/Limits.h"

namespace brikkado {

std::function<void(const QString&)> TApplication::ShowError = [](const QString& message) {
    QMessageBox::critical(QApplication::activeWindow(), "Brikkado", message);
};
std::function<void(const QString&)> TApplication::ShowWarning = [](const QString& message) {
    QMessageBox::warning(QApplication::activeWindow(), "Brikkado", message);
};

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Every text the game shows is German, the dates and numbers of Qt's dialogs included,
    // and so are Qt's own dialogs and buttons, from the texts built into the program.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (FQtTexts.load(QLocale(QLocale::German), "qtbase", "_", ":/translations"))
        installTranslator(&FQtTexts);
    // Tahoma where installed, else the nearest sans face of about its width.
    QFont font;
    font.setFamilies({"Tahoma", "Liberation Sans", "Arial", "Nimbus Sans", "DejaVu Sans"});
    font.setStyleHint(QFont::SansSerif);
    // Texts as written: Nimbus Sans's standard ligatures would show "Nr." as one sign, "№".
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setPixelSize(11);
    setFont(font);
    // Qt's drawing threads, started and ended as it fills and converts, each with a stack of
    // its own: small, they leave a limited address space to the field.
    QThreadPool::globalInstance()->setStackSize(uint(DrawingThreadStackKiB) * 1024);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    Guard([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

void TApplication::Guard(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::bad_alloc&) {
        ShowError("Für diesen Schritt reicht der Arbeitsspeicher nicht.");
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError("Ein unbekannter Fehler ist aufgetreten.");
    }
}

} // namespace brikkado
