// The application object: German texts and the game's font for every window, Qt's own
// included; every error that reaches the event loop ends its handler and is shown in a
// message box captioned "Brikkado", and the program goes on.
#pragma once

#include <QApplication>
#include <QTranslator>

#include <functional>

namespace brikkado {

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Runs work, showing its error, if any, as an event handler's error is shown.
    static void Guard(const std::function<void()>& work);

    // How an error, and what else the player must know, is shown: a message box, unless the
    // tests put something else here.
    static std::function<void(const QString&)> ShowError;
    static std::function<void(const QString&)> ShowWarning;

private:
    QTranslator FQtTexts;
};

} // namespace brikkado
