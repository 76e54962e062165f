// The dialog's text fields as a screen reader is to read them.
#pragma once

class QLineEdit;

namespace brikkado {

class TUpDown;

// From now on, edit's whole text is one run of attributes (Qt 6.4's own interface ends with
// an empty run, and a screen reader that speaks by the runs drops the last character). Where
// number steps it, the edit is a spin button with that value and range, which a screen
// reader can read and set, and whose changes it hears.
void MakeEditAccessible(QLineEdit& edit, TUpDown* number = nullptr);

} // namespace brikkado
