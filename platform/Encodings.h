// The encodings a settings file may come in, told apart by its bytes, and the conversion of
// its text to UTF-8 and back. Every file that decodes also encodes back to the same bytes.
#pragma once

#include <string>
#include <string_view>

namespace brikkado {

enum class TEncoding {
    Utf8,    // without a byte-order mark
    Utf8Bom, // with one
    Cp1252,  // Windows-1252, what Windows' own INI functions write
    Utf16LE, // with its byte-order mark, as Notepad's "Unicode" writes it
    Utf16BE,
};

// The encoding of a file's bytes: a UTF-16 or UTF-8 byte-order mark, else UTF-8 where the
// bytes are valid UTF-8 and not all ASCII, else Windows-1252. Plain ASCII is asciiDefault:
// both read it alike, but the first new character outside ASCII goes in as that one.
TEncoding DetectEncoding(std::string_view bytes, TEncoding asciiDefault);

// The text of the bytes in UTF-8, the byte-order mark left out. Code points that UTF-16 or
// Windows-1252 hold but Unicode text may not (a lone surrogate, the five unassigned codes of
// Windows-1252) are carried through as they are, so that Encode gives the bytes back. UTF-8
// bytes become the text without a copy.
std::string Decode(std::string&& bytes, TEncoding encoding);

// Whether decoded text is what a settings file holds: no NUL character and no second
// byte-order mark at its start. Either means bytes in an encoding not read here (UTF-32, UTF-16
// without its mark, a mark written twice), whose text is not what it says.
bool IsSettingsText(std::string_view text);

// The bytes of UTF-8 text in the encoding, its byte-order mark first; false, with out
// undefined, when some character cannot be written in it.
bool Encode(std::string_view text, TEncoding encoding, std::string& out);

// The text in the first encoding, of own and then UTF-8 without and with its mark, that can
// hold it and whose bytes read back in it; bytes points to them (into text or encoded).
TEncoding EncodeToReadBack(const std::string& text, TEncoding own, std::string& encoded,
                           std::string_view& bytes);

} // namespace brikkado
