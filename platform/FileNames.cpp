/*
 * Looks up the UNC name behind a mapped drive through a replaceable function object, which starts
 * as the platform's own version.
 */
#include "platform/FileNames.h"

#ifdef _WIN32
#include <windows.h>
#include <winnetwk.h>

#include <vector>
#endif

namespace brikkado {

namespace {

#ifdef _WIN32
QString SystemUniversalName(const QString& fullName) {
    const std::wstring name = fullName.toStdWString();
    DWORD size = 1024;
    std::vector<char> buffer(size);
    DWORD result =
        WNetGetUniversalNameW(name.c_str(), UNIVERSAL_NAME_INFO_LEVEL, buffer.data(), &size);
    // With this result the call has stored the number of bytes it needs in size, which the second
    // try uses.
    if (result == ERROR_MORE_DATA) {
        buffer.resize(size);
        result =
            WNetGetUniversalNameW(name.c_str(), UNIVERSAL_NAME_INFO_LEVEL, buffer.data(), &size);
    }
    if (result != NO_ERROR) return fullName; // a local drive, or no network at all
    // The structure's string pointer leads into buffer itself, so the name is copied out before
    // buffer goes.
    const auto* info = reinterpret_cast<const UNIVERSAL_NAME_INFOW*>(buffer.data());
    return QString::fromWCharArray(info->lpUniversalName);
}
#else
QString SystemUniversalName(const QString& fullName) {
    return fullName;
}
#endif

} // namespace

std::function<QString(const QString&)> UniversalName = SystemUniversalName;

} // namespace brikkado
