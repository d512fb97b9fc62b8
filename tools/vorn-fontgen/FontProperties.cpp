/*
 * Turns a GlyphAtlas into the text of its font property file. A Font element carries the metrics,
 * padding and kerning, then one Char element per cell gives its code, rectangle and advance. All
 * of it is built through a CXmlWriter.
 */
#include "tools/vorn-fontgen/FontProperties.h"

#include "core/XmlWriter.h"

namespace vorn::fontgen {
namespace {

void Attribute(misc::CXmlWriter& writer, const char* name, const std::wstring& value)
{
    writer.Write(" ");
    writer.Write(name);
    writer.Write("=\"");
    writer.Write(value.c_str());
    writer.Write("\"");
}

void Attribute(misc::CXmlWriter& writer, const char* name, const std::string& value)
{
    // Widens each byte to one wide character, which suits the ASCII digits, signs and spaces that
    // XmlFormatInt gives.
    Attribute(writer, name, std::wstring(value.begin(), value.end()));
}

// Four integers joined by single spaces, such as "1 2 3 4".
std::string Ints(int a, int b, int c, int d)
{
    return misc::XmlFormatInt(a) + " " + misc::XmlFormatInt(b) + " " + misc::XmlFormatInt(c) + " " +
           misc::XmlFormatInt(d);
}

}  // namespace

std::string FontPropertiesXml(const GlyphAtlas& atlas)
{
    std::wstring pairs;
    std::string amounts;
    // Each pair adds its two characters to pairs and its amount to amounts, with a space between
    // entries, so the two lists stay parallel: pairs "AV To" go with amounts "-2 -1".
    for (const KernPair& pair : atlas.kerning) {
        if (!pairs.empty()) {
            pairs += L' ';
            amounts += ' ';
        }
        pairs += pair.first;
        pairs += pair.second;
        amounts += misc::XmlFormatInt(pair.amount);
    }

    misc::CXmlWriter writer;
    writer.Write("<data>\n  <Font");
    Attribute(writer, "PixHeight", misc::XmlFormatInt(atlas.pixHeight));
    Attribute(writer, "Baseline", misc::XmlFormatInt(atlas.baseline));
    Attribute(writer, "Space", misc::XmlFormatInt(atlas.space));
    Attribute(writer, "SymbolGap", misc::XmlFormatInt(0));
    Attribute(writer, "LineGap", misc::XmlFormatInt(atlas.lineGap));
    // Left, top, right, bottom.
    Attribute(writer, "Padding", Ints(atlas.paddingLeft, atlas.paddingTop, atlas.paddingRight, atlas.paddingBottom));
    Attribute(writer, "KernPairs", pairs);
    Attribute(writer, "KernData", amounts);
    writer.Write(" />\n");
    for (const GlyphCell& cell : atlas.cells) {
        writer.Write("  <Char");
        // Code holds the character itself, not its number.
        Attribute(writer, "Code", std::wstring(1, cell.code));
        Attribute(writer, "Rect", Ints(cell.x1, cell.y1, cell.x2, cell.y2));
        Attribute(writer, "Width", misc::XmlFormatInt(cell.advance));
        writer.Write(" />\n");
    }
    writer.Write("</data>\n");
    return writer.GetText();
}

}  // namespace vorn::fontgen
