#pragma once
#include <string>

#include "core/Vector.h"
#include "core/XmlElement.h"

namespace hobe {

// The value writers of the quest file, in the XML writer's number format. A
// value that is not finite is written as 0, so that the file reads back.
class CQuestWriter {
public:
    static void WriteFloat(vorn::misc::CXmlElement& element, const char* name, float value);
    static void WriteVector(vorn::misc::CXmlElement& element, const char* name, const vorn::misc::Vector<float>& value);
    // Wide text, written as escaped UTF-8.
    static void WriteText(vorn::misc::CXmlElement& element, const char* name, const std::wstring& value);
    // Script text of the system code page, which is UTF-8: escaped, not converted.
    static void WriteScript(vorn::misc::CXmlElement& element, const char* name, const std::string& value);
};

}  // namespace hobe
