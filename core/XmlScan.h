#pragma once
// The settings reader's scanner: a small, fast pass over the bytes of a
// property file that reports element starts and attributes only. Text
// content, end-tag names and the rest of XML are skipped. Every step is
// bounded by the buffer, whatever the bytes are. The same pass says whether
// it took in every byte as one element tree, and where it first did not.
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

// The first place where a scan did not take the text in as one element tree
// (after the declaration: one root element, only white space and comments
// around it, every tag and value read as written, every element closed by
// its own end tag, no deeper than the stack, no NUL byte anywhere and no
// reference to one), or where the text ends before the tree does.
struct XmlScanDamage {
    bool found = false;
    size_t offset = 0;  // of the first byte not taken in; the text's size when it ends too early
    std::wstring what;
};

// Levels deeper than the stack are skipped with their attributes; a warning
// is written once per scan. damage, when given, gets the first damage found.
int XmlScan(const char* bytes, size_t count, void* context, XmlElementCallback onElement,
            XmlAttributeCallback onAttribute, XmlScanDamage* damage = nullptr);

// "is damaged at line L, column C (offset B): what"; lines and columns count
// from 1, columns in bytes.
std::wstring XmlDamageText(const char* bytes, const XmlScanDamage& damage);

// The name of the element whose tag holds the byte at p, or after whose tag
// it comes; empty before the first tag.
std::wstring XmlElementAt(const char* bytes, const char* p);

}  // namespace vorn::core
