/*
 * Builds the misc library's Lua bindings and installs them in a state in three installs: standard
 * types, a prefix-free namespace of text functions, and a "vorn" namespace that wraps "misc". Most
 * classes are declared by small helpers that each add to the misc namespace. The XML element
 * constructors carry a policy that ties each new element to the object it was built from. The
 * string table singleton is reached through a sub-namespace that is merged into misc.
 */
#include "core/app/MiscLuaRegistration.h"

#include <memory>
#include <string>

#include "anim/AnimLuaRegistration.h"
#include "core/FileWatcher.h"
#include "core/LocalString.h"
#include "core/ProxySettings.h"
#include "core/RefCountedObj.h"
#include "core/StringTable.h"
#include "core/SystemServices.h"
#include "core/XmlElement.h"
#include "core/XmlWriter.h"
#include "core/app/GeometryLuaRegistration.h"
#include "core/app/MiscFunctionsLuaRegistration.h"
#include "script/Lua.h"
#include "script/ObjectRecord.h"
#include "script/Quillet.h"
#include "script/StdTypesRegistration.h"

namespace vorn::misc {
namespace {

// An element writes into its writer until it is flushed or collected, so the
// writer (or the element it was opened in, which keeps the writer) lives on
// with it however the script drops its own references.
class KeepsWriterAlivePolicy : public quillet::impl::GenericMethodPolicy {
public:
    // Runs after a wrapped constructor returns. Only when exactly one value came back, the new
    // element, is the object at context.first tied to it, so a construction that yields nothing
    // attaches nothing. The count is returned unchanged so that the result stays as it is.
    int AfterCall(const quillet::impl::PolicyContext& context, int resultCount) override
    {
        if (resultCount == 1) quillet::impl::KeepSourceAlive(context.L, context.first);
        return resultCount;
    }
};

void DeclareXml(quillet::Namespace& misc)
{
    using W = CXmlWriter;
    using E = CXmlElement;
    misc.AddClass(quillet::Class<E>("CXmlElement")
                      .Constructor<W&, const char*>(std::make_unique<KeepsWriterAlivePolicy>())
                      .Constructor<E&, const char*>(std::make_unique<KeepsWriterAlivePolicy>())
                      .Method("Attr", quillet::Overload<void(const char*, const char*)>(&E::Attr))
                      .Method("Flush", &E::Flush));
    // The one-flag writer is explicit: a flag given where an element wants its
    // writer would make a temporary writer that dies under the element.
    misc.AddClass(quillet::Class<W>("CXmlWriter")
                      .Constructor<>()
                      .ExplicitConstructor<bool>()
                      .Constructor<bool, bool>()
                      .Method(
                          "Write", +[](W& writer, const char* text) { writer.Write(text); })
                      .Method(
                          "Write", +[](W& writer, const std::wstring& text) { writer.Write(text.c_str()); })
                      .Method("SaveToFile", &W::SaveToFile));
}

void DeclareStrings(quillet::Namespace& misc)
{
    misc.AddClass(quillet::Class<CLocalString>("CLocalString")
                      .Constructor<>()
                      .Constructor<const std::wstring&>()
                      .ExplicitConstructor<const CLocalString&>()
                      .Method("c_str", &CLocalString::c_str));
    using T = CStringTable;
    misc.AddClass(quillet::Class<T>("CStringTable")
                      .Constructor<>()
                      .Method("FormatByStringsID", &T::FormatByStringsID)
                      .Method("GetString", &T::GetString)
                      .Method("CheckChanges", &T::CheckChanges)
                      .Method("SetFileName", &T::SetFileName));
    // Instance is placed in its own namespace named g_StringTable, which returns the singleton
    // table by reference; merging that namespace into misc nests it there, just as misc is nested
    // in vorn below.
    quillet::Namespace table("g_StringTable");
    table.AddFunction(quillet::Function(
        "Instance", +[]() -> T& { return T::Instance(); }));
    misc.Merge(table);
}

void DeclareFileWatcher(quillet::Namespace& misc)
{
    using F = CFileWatcher;
    // GetChangedFiles gives a list of wide strings, a class scripts are not
    // given: the binding reports that and the call yields nothing.
    misc.AddClass(quillet::Class<F>("CFileWatcher")
                      .Constructor<bool, unsigned>()
                      .Method("ResetChanges", &F::ResetChanges)
                      .Method("GetChangedFiles", &F::GetChangedFiles)
                      .Method("IsFilesChanged", &F::IsFilesChanged)
                      .Method("ClearWatches", &F::ClearWatches)
                      .Method("WatchFile", &F::WatchFile));
}

void DeclareProxySettings(quillet::Namespace& misc)
{
    misc.AddClass(quillet::Class<ProxySettings>("ProxySettings")
                      .Constructor<>()
                      .Member("Enable", &ProxySettings::Enable)
                      .Member("Host", &ProxySettings::Host)
                      .Member("Port", &ProxySettings::Port));
    misc.AddFunction(quillet::Function("GetProxySettings", &GetProxySettings));
}

}  // namespace

void RegisterMiscForLua(lua::CLua& lua)
{
    lua::RegisterStdTypesForLua(lua);

    quillet::Namespace globals;
    DeclareTextFunctionsForLua(globals);
    lua.Install(globals);

    quillet::Namespace misc("misc");
    DeclareXml(misc);
    // CRefCountedObj is declared with no constructor, fields or methods, only as a class name.
    misc.AddClass(quillet::Class<CRefCountedObj>("CRefCountedObj"));
    DeclareStrings(misc);
    DeclareFileWatcher(misc);
    DeclareProxySettings(misc);
    DeclareGeometryForLua(misc);
    DeclareMiscFunctionsForLua(misc);
    anim::DeclareAnimForLua(misc);
    // misc goes into a namespace named "vorn", and only that outer namespace is installed, which
    // gives scripts the vorn.misc path.
    quillet::Namespace vornBatch("vorn");
    vornBatch.Merge(misc);
    lua.Install(vornBatch);
}

}  // namespace vorn::misc
