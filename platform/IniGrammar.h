// The grammar of an INI file, one line at a time: which lines are section headers and which
// are key lines, what their names and values are, how a value is quoted. Readable top to
// bottom; the index of the names (IniIndex) and the file class (IniFiles) build on it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace brikkado::ini {

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

inline bool IsBreak(char c) {
    return c == '\n' || c == '\r';
}

// Pieces put together in one buffer (g++ 12 warns wrongly about chains of string +).
inline std::string Join(std::initializer_list<std::string_view> pieces) {
    std::string out;
    for (const std::string_view piece : pieces) out.append(piece);
    return out;
}

inline std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

inline char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

// Section and key names match without regard to the case of A..Z.
inline bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// "[name]" gives name; anything else is no section header.
inline bool SectionName(std::string_view line, std::string_view& name) {
    const std::string_view t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    const std::size_t close = t.find(']');
    if (close == std::string_view::npos) return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

// "key = value" gives the key, trimmed, and where the rest of the line starts after the "=";
// comments (";") and other lines give false.
inline bool KeyOf(std::string_view line, std::string_view& key, std::size_t& rest) {
    std::size_t from = 0;
    while (from < line.size() && IsBlank(line[from])) ++from;
    if (from == line.size() || line[from] == ';') return false;
    const std::size_t eq = line.find('=', from);
    if (eq == std::string_view::npos) return false;
    key = Trim(line.substr(from, eq - from));
    rest = eq + 1;
    return !key.empty();
}

// "key = value" gives both, trimmed.
inline bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
    std::size_t rest = 0;
    if (!KeyOf(line, key, rest)) return false;
    value = Trim(line.substr(rest));
    return true;
}

// One pair of double quotes around a value is taken off, so that a value may keep outer blanks.
inline std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
    return v;
}

inline std::string Quote(const std::string& v) {
    const bool needs = !v.empty() && (IsBlank(v.front()) || IsBlank(v.back()) ||
                                      (v.size() >= 2 && v.front() == '"' && v.back() == '"'));
    return needs ? Join({"\"", v, "\""}) : v;
}

inline bool HasBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace brikkado::ini
