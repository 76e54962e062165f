// The settings dialog.
#pragma once

#include <QDialog>

namespace brikkado {

class TSetupForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetupForm(QWidget* parent = nullptr);
    void FormCreate();
};

extern TSetupForm* SetupForm;

} // namespace brikkado
