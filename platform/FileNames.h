// Full file names as the system's run-time library gives them.
#pragma once

#include <QString>

#include <functional>

namespace brikkado {

// The full name with a drive letter that stands for a network share replaced by the share's
// UNC name (two backslashes, the server, a backslash, the share); any other name as it is.
// On Windows the system is asked; elsewhere there are no drive letters. Tests put in their own.
extern std::function<QString(const QString& fullName)> UniversalName;

} // namespace brikkado
