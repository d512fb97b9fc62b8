/*
 * Loads XML property files into a settings tree. XmlScan calls back for each element and each
 * attribute. The element callback makes a group for each element and hangs it under the group of
 * the level above, or under the root at level 0. The attribute callback fills that group, both
 * callbacks sharing the per-level stack entries. ReadXmlFile turns the read status, the scan's
 * first damage and the first byte that is not UTF-8 into one verdict. LoadXml logs that verdict,
 * and LoadXmlFiles and MergeXmlFiles load whole file patterns through it.
 */
#include "core/Settings.h"

#include <strings.h>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/InputLimits.h"
#include "core/KeptFiles.h"
#include "core/LogClient.h"
#include "core/StringConversion.h"
#include "core/SubSystemLogClient.h"
#include "core/XmlScan.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Folders.h"
#include "platform/system/Format.h"
#include "platform/system/Path.h"
#include "platform/system/Text.h"

namespace vorn::core {
namespace {

// Passed to XmlScan as the opaque context so that the callbacks can reach the root of the tree.
struct LoadContext {
    CSettings* settings;
};

// The lengths must match, so "name" does not match "named"; the comparison ignores ASCII case.
bool EqualsNoCase(const char* text, size_t length, const char* literal)
{
    return std::strlen(literal) == length && strncasecmp(text, literal, length) == 0;
}

void LoadXmlElementCallback(void* context, XmlStackEntry* stack, int level)
{
    XmlStackEntry& entry = stack[level];
    // Only a "name" attribute read afterwards for this element can set the name, so none is taken
    // from an element seen earlier.
    entry.namedObjectName.clear();
    if (EqualsNoCase(entry.name, entry.nameLength, "named_object")) {
        // A "named_object" gets no group; its null group is what the attribute callback and its
        // children's callbacks test.
        entry.group.reset();
        return;
    }
    // Every other element gets a group, even one that ends up attached nowhere, so its attributes
    // still have somewhere to go.
    entry.group = std::make_shared<CSettingsGroup>(ToWideAcp(std::string(entry.name, entry.nameLength)));
    auto* load = static_cast<LoadContext*>(context);
    if (level == 0) {
        load->settings->AddChild(entry.group, std::wstring());
    } else if (stack[level - 1].group) {
        stack[level - 1].group->AddChild(entry.group, std::wstring());
    } else if (level >= 2 && stack[level - 2].group) {
        // Inside a "named_object": the element joins the named object's parent,
        // indexed under the named object's name.
        stack[level - 2].group->AddChild(entry.group, ToWideAcp(stack[level - 1].namedObjectName));
    }
    // A named object at the top or inside another one gives its children no
    // group to join: they are read and dropped.
}

void LoadXmlAttributeCallback(void* context, XmlStackEntry* stack, int level, const char* name, size_t nameLength,
                              const char* value, size_t valueLength, bool utf8)
{
    XmlStackEntry& entry = stack[level];
    // Only a named object has no group here: its "name" attribute is kept and its other attributes
    // are skipped.
    if (!entry.group) {
        if (EqualsNoCase(name, nameLength, "name")) entry.namedObjectName.assign(value, valueLength);
        return;
    }
    // Attribute names are always decoded in the system code page; only values honour the scanner's
    // UTF-8 flag.
    const std::wstring wideName = platform::MultiByteToWide(std::string_view(name, nameLength), platform::CP_ACP);
    // An ill-formed byte in a UTF-8 value becomes U+FFFD; the rest of the value stays.
    const std::wstring wideValue =
        utf8 ? misc::FromUtf8Replacing(std::string_view(value, valueLength))
             : platform::MultiByteToWide(std::string_view(value, valueLength), platform::CP_ACP);
    entry.group->AddAttribute(wideName, wideValue);
}

}  // namespace

// For example, "data/a.xml" becomes the current folder joined with "data/a.xml". A name starting
// with "/" is returned exactly as given, without normalised separators.
std::wstring MakeAbsolutePath(const std::wstring& name)
{
    const std::string native = platform::NormalizeSeparators(misc::ToNarrowUtf8(name));
    if (!native.empty() && native[0] == '/') return name;
    return misc::FromUtf8(platform::JoinPath(platform::CurrentFolder(), native));
}

std::wstring ToWideAcp(const std::string& text)
{
    return misc::ToWide(text, misc::kSystemCodePage);
}

// Appends without clearing the list; each entry name is joined to the folder part of the pattern.
void ListFiles(std::vector<std::wstring>& list, const std::wstring& pattern)
{
    const std::string native = misc::ToNarrowUtf8(pattern);
    const std::string folder = platform::ParentFolder(native);
    for (const platform::DirectoryEntry& entry : platform::ListFolder(native))
        list.push_back(misc::FromUtf8(platform::JoinPath(folder, entry.name)));
}

// A scan that is cut short or damaged still returns true; only a text with no declaration gives
// false.
bool CSettings::ParseXml(const char* bytes, size_t count, bool* cutShort, XmlScanDamage* damage)
{
    LoadContext context{this};
    const int result = XmlScan(bytes, count, &context, LoadXmlElementCallback, LoadXmlAttributeCallback, damage);
    if (cutShort) *cutShort = result == XmlCutShort;
    return result != XmlNoDeclaration;
}

XmlFileVerdict CSettings::ReadXmlFile(const std::string& path, uint64_t limit, std::vector<char>& bytes,
                                      const CSubSystemLogClient& log)
{
    XmlFileVerdict verdict;
    bytes.clear();
    // A missing entry gives the default verdict, Missing and not declared, with the bytes left
    // empty.
    if (!platform::EntryExists(path)) return verdict;
    const platform::ReadStatus status = ReadInputFile(path, limit, bytes, log);
    // errno is taken at once, before any later call can overwrite it; it names the read error in
    // the damage text.
    const int error = errno;
    if (status == platform::ReadStatus::TooLarge) {
        verdict.outcome = XmlFileVerdict::Refused;
        return verdict;
    }
    // A read that failed part way still leaves the bytes that came before the failure, and those
    // are parsed so the tree gets them.
    verdict.complete = status == platform::ReadStatus::Read;
    XmlScanDamage damage;
    verdict.declared = ParseXml(bytes.data(), bytes.size(), nullptr, &damage);
    if (!verdict.complete) {
        verdict.outcome = XmlFileVerdict::Damaged;
        // The offset is the count of bytes read: a failure after 4096 bytes reports offset 4096.
        verdict.damage =
            platform::FormatWide(L"cannot be read at offset %llu (%s)", static_cast<unsigned long long>(bytes.size()),
                                 misc::FromUtf8Replacing(std::generic_category().message(error)));
        return verdict;
    }
    // They read as U+FFFD, which a save would write in their place.
    const char* notUtf8 = misc::FirstNotUtf8(bytes.data(), bytes.size());
    // The earlier of the two damages is reported. With a scan fault at offset 200 and a non-UTF-8
    // byte at 50, the report names offset 50.
    const size_t notUtf8Offset = notUtf8 ? static_cast<size_t>(notUtf8 - bytes.data()) : 0;
    if (notUtf8 && (!damage.found || notUtf8Offset < damage.offset)) {
        damage.found = true;
        damage.offset = notUtf8Offset;
        damage.what = L"bytes that are not UTF-8 in element \"" + XmlElementAt(bytes.data(), notUtf8) + L"\"";
    }
    verdict.outcome = damage.found ? XmlFileVerdict::Damaged : XmlFileVerdict::Whole;
    if (damage.found) verdict.damage = XmlDamageText(bytes.data(), damage);
    return verdict;
}

bool CSettings::LoadXml(const std::wstring& fileName)
{
    // A relative name is resolved against the current folder before it is read.
    const std::string path = platform::NativePath(MakeAbsolutePath(fileName));
    GetCoreLog().LogFormat(CLogClient::Trace, L"CSettings::LoadXml loading %s", fileName);
    std::vector<char> bytes;
    const XmlFileVerdict verdict = ReadXmlFile(path, kMaxXmlFileBytes, bytes, GetCoreLog());
    // A Refused or Missing file is not Damaged, so it is not kept; it falls through to the failure
    // line below because it is not declared.
    if (verdict.outcome == XmlFileVerdict::Damaged) {
        GetCoreLog().LogFormat(CLogClient::Error, L"CSettings::LoadXml: file %s %s%s", fileName, verdict.damage,
                               verdict.declared ? L"; what could be read is loaded" : L"");
        // A script that read the file may save over it: what it held is kept first.
        RememberDamagedFile(path);
    }
    if (!verdict.declared) GetCoreLog().LogFormat(CLogClient::Error, L"CSettings::LoadXml failed on file %s", fileName);
    // True even for a damaged file, as long as its declaration was found.
    return verdict.declared;
}

unsigned CSettings::LoadXmlFiles(const std::wstring& firstPattern, const std::wstring& secondPattern)
{
    // Returns the count of names found, whether or not each file loaded.
    std::vector<std::wstring> files;
    ListFiles(files, firstPattern);
    // The second pattern is tried only when the first matches nothing; the two are never combined.
    if (files.empty()) ListFiles(files, secondPattern);
    for (const std::wstring& file : files) LoadXml(file);
    return static_cast<unsigned>(files.size());
}

bool CSettings::MergeXmlFiles(CSettingsGroup& target, const std::wstring& patternA, const std::wstring& patternB,
                              const std::wstring& groupName, const std::wstring& elementName, bool preferA)
{
    // The temporary tree is destroyed on return, which is why the children are deep-copied below.
    CSettings temporary;
    if (preferA) temporary.LoadXmlFiles(patternA, patternB);
    else temporary.LoadXmlFiles(patternB, patternA);
    auto merged = std::make_shared<CSettingsGroup>(groupName);
    // The new group is added even when nothing matches, and the function always returns true.
    target.AddChild(merged, std::wstring());
    for (const SettingsGroupPtr& top : temporary.GetChildren()) {
        if (top->GetId() != elementName) continue;
        for (const SettingsGroupPtr& child : top->GetChildren()) {
            // Copies are added with no index name, so a merged child cannot be found by
            // GetNamedChild on the new group; names deeper down survive through CopyTo.
            auto copy = std::make_shared<CSettingsGroup>();
            child->CopyTo(*copy);
            merged->AddChild(copy, std::wstring());
        }
    }
    return true;
}

}  // namespace vorn::core
