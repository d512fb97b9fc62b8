/*
 * Writes one element as it is built. Each constructor writes "<name " and leaves the start tag
 * open for attributes. A child first closes its parent's start tag with ">", and Flush writes "/>"
 * or the end tag.
 */
#include "core/XmlElement.h"

namespace vorn::misc {

CXmlElement::CXmlElement(CXmlWriter& writer, const char* name) : m_Name(name ? name : ""), m_Writer(writer)
{
    m_Writer.Write("<");
    m_Writer.Write(m_Name.c_str());
    m_Writer.Write(" ");
}

CXmlElement::CXmlElement(CXmlElement& parent, const char* name) : m_Name(name ? name : ""), m_Writer(parent.m_Writer)
{
    // The parent's start tag must be closed before the child's tag follows; later children find it
    // already closed.
    parent.OpenChildArea();
    m_Writer.Write("<");
    m_Writer.Write(m_Name.c_str());
    m_Writer.Write(" ");
}

CXmlElement::~CXmlElement()
{
    Flush();
}

void CXmlElement::OpenChildArea()
{
    if (m_HasChildren) return;
    m_Writer.Write(">\n");
    m_HasChildren = true;
}

void CXmlElement::Attr(const char* name, const char* value)
{
    m_Writer.Write(name);
    m_Writer.Write("=\"");
    m_Writer.Write(value);
    m_Writer.Write("\" ");
}

void CXmlElement::Attr(const char* name, bool value)
{
    Attr(name, XmlFormatBool(value));
}

void CXmlElement::Attr(const char* name, int value)
{
    Attr(name, XmlFormatInt(value));
}

void CXmlElement::Attr(const char* name, float value)
{
    Attr(name, XmlFormatFloat(value));
}

void CXmlElement::AttrText(const char* name, const std::wstring& value)
{
    m_Writer.Write(name);
    m_Writer.Write("=\"");
    m_Writer.Write(value.c_str());
    m_Writer.Write("\" ");
}

void CXmlElement::AttrUtf8(const char* name, const std::string& value)
{
    m_Writer.Write(name);
    m_Writer.Write("=\"");
    m_Writer.WriteEscapedUtf8(value);
    m_Writer.Write("\" ");
}

void CXmlElement::Flush()
{
    // This way the destructor writes nothing after an explicit Flush.
    if (m_Closed) return;
    m_Closed = true;
    // Example: an element "a" with the attribute x=1 and no children comes out as <a x="1" />;
    // with a child it ends in </a>.
    if (!m_HasChildren) {
        m_Writer.Write("/>\n");
        return;
    }
    m_Writer.Write("</");
    m_Writer.Write(m_Name.c_str());
    m_Writer.Write(">\n");
}

}  // namespace vorn::misc
