#pragma once
// The settings reader's scanner: a small, fast pass over the bytes of a
// property file that reports element starts and attributes only. Text
// content, end-tag names and the rest of XML are skipped. Every step is
// bounded by the buffer, whatever the bytes are.
#include <cstddef>
#include <string>

#include "core/SettingsGroup.h"

namespace vorn::core {

constexpr int kXmlMaxLevels = 64;

// One open element level.
struct XmlStackEntry {
    const char* name = nullptr;
    size_t nameLength = 0;
    SettingsGroupPtr group;       // null for a "named_object"
    std::string namedObjectName;  // its "name" attribute, as decoded
};

using XmlElementCallback = void (*)(void* context, XmlStackEntry* stack, int level);
using XmlAttributeCallback = void (*)(void* context, XmlStackEntry* stack, int level, const char* name,
                                      size_t nameLength, const char* value, size_t valueLength, bool utf8);

// What XmlScan returns.
enum XmlScanResult {
    XmlNoDeclaration = 0,  // no declaration, or one without "xml": nothing read
    XmlRead = 1,
    XmlCutShort = 2,  // the text ends inside an element; everything before was reported
};

// Levels deeper than the stack are skipped with their attributes; a warning
// is written once per scan.
int XmlScan(const char* bytes, size_t count, void* context, XmlElementCallback onElement,
            XmlAttributeCallback onAttribute);

// The name of the element whose tag holds the byte at p, or after whose tag
// it comes; empty before the first tag.
std::wstring XmlElementAt(const char* bytes, const char* p);

}  // namespace vorn::core
