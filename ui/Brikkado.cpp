// The program start: the application, the game's folder, the game itself.
#include <filesystem>
#include <system_error>

#include "platform/GameFolder.h"
#include "platform/Memory.h"
#include "ui/Application.h"
#include "ui/Session.h"

using namespace brikkado;

namespace {

// Makes the game's folder the current one.
TGameFolder EnterGameFolder() {
    const std::filesystem::path executable = ExecutableFolder();
    std::error_code error;
    TGameFolder folder = ChooseGameFolder(std::filesystem::current_path(error), executable,
                                          PlayerDataFolder(), ShippedPictureFolders(executable));
    std::filesystem::current_path(folder.Path, error);
    return folder;
}

} // namespace

int main(int argc, char** argv) {
    ShareOneHeap();
    // The player's own scale, 125 % and 150 % too: the field is drawn onto device pixels
    // unsmoothed, so its blocks stay crisp at any scale.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    TApplication app(argc, argv);
    QApplication::setApplicationName("Brikkado");
    QGuiApplication::setDesktopFileName("io.github.brikkado.Brikkado"); // docks find the icon
    return PlayGame(EnterGameFolder());
}
