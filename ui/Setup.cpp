#include "ui/Setup.h"

#include "ui/Main.h"

namespace brikkado {

TSetupForm* SetupForm = nullptr;

TSetupForm::TSetupForm(QWidget* parent) : QDialog(parent) {}

void TSetupForm::FormCreate() {}

void TMainForm::BSetupClick() {}

} // namespace brikkado
