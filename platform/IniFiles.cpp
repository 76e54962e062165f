#include "platform/IniFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <charconv>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

namespace brikkado {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Pieces put together in one buffer (g++ 12 warns wrongly about chains of string +).
std::string Join(std::initializer_list<std::string_view> pieces) {
    std::string out;
    for (const std::string_view piece : pieces) out.append(piece);
    return out;
}

std::string Trim(const std::string& s) {
    std::size_t first = 0, last = s.size();
    while (first < last && IsBlank(s[first])) ++first;
    while (last > first && IsBlank(s[last - 1])) --last;
    return s.substr(first, last - first);
}

// Section and key names match without regard to the case of A..Z.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// "[name]" gives name; anything else is no section header.
bool SectionName(const std::string& line, std::string& name) {
    const std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    const std::size_t close = t.find(']');
    if (close == std::string::npos) return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

// "key = value" gives both, trimmed; comments (";") and other lines give false.
bool KeyValue(const std::string& line, std::string& key, std::string& value) {
    const std::string t = Trim(line);
    if (t.empty() || t.front() == ';') return false;
    const std::size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return !key.empty();
}

// One pair of double quotes around a value is taken off, so that a value may keep outer blanks.
std::string Unquote(const std::string& v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
    return v;
}

std::string Quote(const std::string& v) {
    const bool needs = !v.empty() && (IsBlank(v.front()) || IsBlank(v.back()) ||
                                      (v.size() >= 2 && v.front() == '"' && v.back() == '"'));
    return needs ? Join({"\"", v, "\""}) : v;
}

bool IsUtf8(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size())).toUtf8() ==
           QByteArray(s.data(), qsizetype(s.size()));
}

// Windows-1252 where it differs from Latin-1 (0x80..0x9F; 0 for unused codes).
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string FromCp1252(const std::string& s) {
    QString out;
    for (unsigned char c : s) {
        const char16_t u = c >= 0x80 && c < 0xA0 ? Cp1252High[c - 0x80] : char16_t(c);
        out += QChar(u ? u : char16_t(0xFFFD));
    }
    return out.toStdString();
}

// False when some character has no code in Windows-1252.
bool ToCp1252(const std::string& utf8, std::string& out) {
    out.clear();
    for (const QChar ch : QString::fromStdString(utf8)) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u < 0x100)) {
            out += char(u);
            continue;
        }
        int code = -1;
        for (int i = 0; i < 32; ++i)
            if (Cp1252High[i] == u) code = 0x80 + i;
        if (code < 0) return false;
        out += char(code);
    }
    return true;
}

#ifdef _WIN32
constexpr std::string_view SystemLineBreak = "\r\n";
#else
constexpr std::string_view SystemLineBreak = "\n";
#endif

} // namespace

TIniFile::TIniFile(std::string fileName)
    : FFileName(std::move(fileName)), FLineBreak(SystemLineBreak) {
    QFile file(QString::fromStdString(FFileName));
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.readAll();
    const std::string content(bytes.constData(), std::size_t(bytes.size()));
    FLegacyEncoding = !IsUtf8(content);
    for (std::size_t start = 0; start < content.size();) {
        std::size_t end = content.find('\n', start);
        TLine line;
        if (end == std::string::npos) {
            line.Text = content.substr(start);
            end = content.size();
        } else {
            line.Text = content.substr(start, end - start);
            line.Break.push_back('\n');
            ++end;
        }
        if (!line.Text.empty() && line.Text.back() == '\r') {
            line.Text.pop_back();
            if (!line.Break.empty()) line.Break.insert(0, 1, '\r');
        }
        FLines.push_back(std::move(line));
        start = end;
    }
    if (!FLines.empty() && !FLines.front().Break.empty()) FLineBreak = FLines.front().Break;
}

TIniFile::~TIniFile() = default;

TIniFile::TLocation TIniFile::Find(const std::string& section, const std::string& key) const {
    TLocation at;
    bool inSection = false;
    std::string name, k, v;
    for (int i = 0; i < int(FLines.size()); ++i) {
        if (SectionName(FLines[i].Text, name)) {
            inSection = SameName(name, section);
            if (inSection && at.Section < 0) at.Section = i;
        } else if (inSection && KeyValue(FLines[i].Text, k, v) && SameName(k, key)) {
            at.Key = i;
            return at;
        }
    }
    return at;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
    const TLocation at = Find(section, key);
    if (at.Key < 0) return def;
    std::string k, value;
    KeyValue(FLines[at.Key].Text, k, value);
    value = Unquote(value);
    return FLegacyEncoding ? FromCp1252(value) : value;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    std::string text = Trim(ReadString(section, key, std::string()));
    if (text.size() > 1 && text[0] == '+' && text[1] >= '0' && text[1] <= '9') text.erase(0, 1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return def;
    return value;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    std::vector<TLine> lines = FLines;
    bool legacy = FLegacyEncoding;
    std::string stored = Quote(value);
    if (legacy) {
        std::string encoded;
        if (ToCp1252(stored, encoded)) {
            stored = encoded;
        } else { // the text cannot be kept in the old encoding: the file moves to UTF-8
            for (auto& line : lines) line.Text = FromCp1252(line.Text);
            legacy = false;
        }
    }
    const TLocation at = Find(section, key);
    if (at.Key >= 0) {
        // Keep what stands before the value: the key as written, the blanks around "=".
        std::string& text = lines[at.Key].Text;
        std::size_t from = text.find('=') + 1;
        while (from < text.size() && IsBlank(text[from])) ++from;
        text = Join({std::string_view(text).substr(0, from), stored});
    } else if (at.Section >= 0) {
        // After the section's last key, so that blank lines and comments below it stay put.
        int last = at.Section;
        std::string name, k, v;
        for (int i = at.Section + 1; i < int(lines.size()) && !SectionName(lines[i].Text, name);
             ++i)
            if (KeyValue(lines[i].Text, k, v)) last = i;
        lines.insert(lines.begin() + last + 1, TLine{Join({key, "=", stored}), FLineBreak});
    } else {
        lines.push_back({Join({"[", section, "]"}), FLineBreak});
        lines.push_back({Join({key, "=", stored}), FLineBreak});
    }
    Save(lines);
    FLines = std::move(lines);
    FLegacyEncoding = legacy;
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::Save(const std::vector<TLine>& lines) const {
    std::string content;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        content += lines[i].Text;
        // A line that was the last one, without a break, gets one when lines follow it.
        content += lines[i].Break.empty() && i + 1 < lines.size() ? FLineBreak : lines[i].Break;
    }
    const QString name = QString::fromStdString(FFileName);
    const QFileInfo info(name);
    QSaveFile file(name);
    // A read-only file stays as it is, even where its folder would let it be replaced.
    const bool written =
        !(info.exists() && !info.isWritable()) && file.open(QIODevice::WriteOnly) &&
        file.write(content.data(), qint64(content.size())) == qint64(content.size()) &&
        file.commit();
    if (!written) throw std::runtime_error("Unable to write to " + FFileName);
}

} // namespace brikkado
