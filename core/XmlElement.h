#pragma once
#include <string>

#include "core/XmlWriter.h"

namespace vorn::misc {

// One element being written: the start tag opens at construction and stays
// open until the first child or the end; Flush (or the destructor) closes it.
// All attributes must be written before the first child.
class CXmlElement {
public:
    CXmlElement(CXmlWriter& writer, const char* name);
    CXmlElement(CXmlElement& parent, const char* name);
    ~CXmlElement();
    CXmlElement(const CXmlElement&) = delete;
    CXmlElement& operator=(const CXmlElement&) = delete;

    // The text form writes the value bytes unchanged.
    void Attr(const char* name, const char* value);
    void Attr(const char* name, const std::string& value) { Attr(name, value.c_str()); }
    void Attr(const char* name, bool value);
    void Attr(const char* name, int value);
    void Attr(const char* name, float value);
    // A wide text value, written escaped as UTF-8.
    void AttrText(const char* name, const std::wstring& value);
    // A value that is already UTF-8, written escaped.
    void AttrUtf8(const char* name, const std::string& value);

    void Flush();

private:
    void OpenChildArea();

    std::string m_Name;
    bool m_HasChildren = false;
    bool m_Closed = false;
    CXmlWriter& m_Writer;
};

}  // namespace vorn::misc
