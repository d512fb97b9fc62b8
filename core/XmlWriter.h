#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Poly.h"
#include "core/Rect.h"
#include "core/Vector.h"
#include "graphics/Color.h"

namespace vorn::misc {

// A forward-only XML text writer: UTF-8 text collected in memory in large
// chunks (earlier output is never copied again) and written to a file at once.
class CXmlWriter {
public:
    static constexpr size_t kChunkSize = 262144;

    explicit CXmlWriter(bool declaration = true);
    CXmlWriter(bool declaration, bool unused);

    // Appends bytes as they are; length -1 means up to the terminating NUL.
    void Write(const char* text, long long length = -1);
    // Appends the text as UTF-8, escaped for an attribute value.
    void Write(const wchar_t* text);
    // Appends narrow text of a code page as UTF-8, escaped.
    void WriteEscaped(const std::string& text, unsigned codePage);
    // Appends bytes that are already UTF-8, escaped.
    void WriteEscapedUtf8(std::string_view utf8);

    // Writes everything to the file, replacing it only when the whole text
    // was written; a failure is logged on "misc" and reported.
    bool SaveToFile(const std::wstring& path) const;

    std::string GetText() const;

private:
    void Append(const char* text, size_t length);

    std::vector<std::unique_ptr<char[]>> m_Chunks;
    size_t m_Used = 0;  // bytes used in the last chunk
    // The UTF-8 of the wide text being written.
    std::string m_Utf8;
};

// The value formats of written files.
std::string XmlFormatBool(bool value);
std::string XmlFormatInt(int value);
// 3 decimals, or none when the fraction is 0 to the third decimal.
std::string XmlFormatFloat(float value);
std::string XmlFormatVector(const Vector<float>& value);
std::string XmlFormatRect(const Rect<float>& value);
std::string XmlFormatFloats(float a, float b, float c, float d);
std::string XmlFormatPoly(const Poly<4>& value);
// The packed signed decimal: opaque colours come out negative.
std::string XmlFormatColor(const graphics::Color& value);

}  // namespace vorn::misc
