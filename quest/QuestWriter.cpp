/*
 * Writes single values as XML attributes, replacing any non-finite float with 0 before formatting.
 * Text goes through the element's text and UTF-8 attribute writers.
 */
#include "quest/QuestWriter.h"

#include <cmath>

#include "core/XmlWriter.h"

namespace hobe {

namespace {

float Finite(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

}  // namespace

void CQuestWriter::WriteFloat(vorn::misc::CXmlElement& element, const char* name, float value)
{
    element.Attr(name, Finite(value));
}

void CQuestWriter::WriteVector(vorn::misc::CXmlElement& element, const char* name,
                               const vorn::misc::Vector<float>& value)
{
    // Each component is checked on its own: (inf, 2) is written as (0, 2).
    element.Attr(name, vorn::misc::XmlFormatVector(vorn::misc::Vector<float>(Finite(value.X), Finite(value.Y))));
}

void CQuestWriter::WriteText(vorn::misc::CXmlElement& element, const char* name, const std::wstring& value)
{
    element.AttrText(name, value);
}

void CQuestWriter::WriteScript(vorn::misc::CXmlElement& element, const char* name, const std::string& value)
{
    // The bytes go out unchanged, with no code page conversion.
    element.AttrUtf8(name, value);
}

}  // namespace hobe
