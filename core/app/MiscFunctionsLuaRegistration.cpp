/*
 * Wraps formatting, text conversion, file and system helpers in adapters with fixed argument
 * types, then binds them: the text functions into the namespace meant for globals and the rest
 * into the one for misc. Several adapters share a script name (FormatString has six, _T three, T_
 * two and WriteFile two), so the arguments of each call decide among them. The adapters convert
 * between wide and narrow text with the system code page, map a null pointer to an empty string,
 * and clamp byte counts before passing them on.
 */
#include "core/app/MiscFunctionsLuaRegistration.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/Bitwise.h"
#include "core/StringCompare.h"
#include "core/StringConversion.h"
#include "core/SystemServices.h"
#include "platform/system/Format.h"
#include "platform/window/MessageBox.h"
#include "script/Quillet.h"

namespace vorn::misc {
namespace {

using quillet::Overload;

// Scripts have always received at most this much formatted text.
constexpr size_t kMaxFormattedLength = 65535;

// Every conversion is checked against its argument's kind, so a format that
// does not match its arguments gives a partial text, never a crash.
std::wstring Format(const std::wstring& format, std::initializer_list<platform::FormatArg> args)
{
    // The initializer_list's backing array lives until the full expression ends, so its begin
    // pointer stays valid for the whole FormatWideArgs call, which receives it as a pointer and a
    // count.
    return platform::FormatWideArgs(format, args.begin(), args.size(), nullptr, kMaxFormattedLength);
}

// Each FormatString variant packs its arguments into FormatArg values, a before b. Together the
// six variants cover one or two texts, one or two ints, and a text with an int in either order.
std::wstring FormatText(const std::wstring& format, const std::wstring& a)
{
    return Format(format, {a});
}
std::wstring FormatTexts(const std::wstring& format, const std::wstring& a, const std::wstring& b)
{
    return Format(format, {a, b});
}
std::wstring FormatInt(const std::wstring& format, int a)
{
    return Format(format, {a});
}
std::wstring FormatInts(const std::wstring& format, int a, int b)
{
    return Format(format, {a, b});
}
std::wstring FormatTextInt(const std::wstring& format, const std::wstring& a, int b)
{
    return Format(format, {a, b});
}
std::wstring FormatIntText(const std::wstring& format, int a, const std::wstring& b)
{
    return Format(format, {a, b});
}

std::wstring WideFromString(const std::string& text)
{
    return ToWide(text, kSystemCodePage);
}
// A null pointer from the script yields an empty wide string instead of being passed to ToWide.
std::wstring WideFromText(const char* text)
{
    return text ? ToWide(text, kSystemCodePage) : std::wstring();
}
// SameWide and SameNarrow let _T and T_ accept text that already has the target width and return
// it unchanged, so a script can call them without knowing which kind of string it holds.
std::wstring SameWide(const std::wstring& text)
{
    return text;
}
std::string NarrowFromWide(const std::wstring& text)
{
    return ToNarrow(text, kSystemCodePage);
}
std::string SameNarrow(const std::string& text)
{
    return text;
}

void SetCurrentDirectoryForScript(const std::wstring& path)
{
    SetCurrentDirectory(path);
}

// The count never reaches past the data the script gave.
bool WriteFileBytes(const std::wstring& path, const std::string& data, int count, bool append)
{
    // Negative counts become zero, and counts larger than the data shrink to its size. Example:
    // with 10 bytes of data, a count of 25 writes 10 bytes and a count of -3 writes none.
    const size_t length = std::min(static_cast<size_t>(std::max(count, 0)), data.size());
    return WriteFile(path, data.data(), length, append);
}

// No owner window; headless the platform writes the text out and returns at once.
void MessageBoxForScript(const std::string& text, const std::string& caption, unsigned kind)
{
    // Text and caption are converted from the system code page before the call, and kind is passed
    // through unchanged.
    platform::MessageBox(nullptr, ToWide(text, kSystemCodePage), ToWide(caption, kSystemCodePage), kind);
}

}  // namespace

void DeclareTextFunctionsForLua(quillet::Namespace& globals)
{
    globals.AddFunction(quillet::Function("FormatString", &FormatText));
    globals.AddFunction(quillet::Function("FormatString", &FormatTexts));
    globals.AddFunction(quillet::Function("FormatString", &FormatInt));
    globals.AddFunction(quillet::Function("FormatString", &FormatInts));
    globals.AddFunction(quillet::Function("FormatString", &FormatTextInt));
    globals.AddFunction(quillet::Function("FormatString", &FormatIntText));
    globals.AddFunction(quillet::Function("_T", &WideFromString));
    globals.AddFunction(quillet::Function("_T", &WideFromText));
    globals.AddFunction(quillet::Function("_T", &SameWide));
    globals.AddFunction(quillet::Function("T_", &NarrowFromWide));
    globals.AddFunction(quillet::Function("T_", &SameNarrow));
}

void DeclareMiscFunctionsForLua(quillet::Namespace& misc)
{
    misc.AddFunction(quillet::Function("ShowColorDialog", &ShowColorDialog));
    misc.AddFunction(quillet::Function("GetCurrentDirectory", &GetCurrentDirectory));
    misc.AddFunction(quillet::Function("SetCurrentDirectory", &SetCurrentDirectoryForScript));
    misc.AddFunction(quillet::Function("Compress", &Compress));
    misc.AddFunction(quillet::Function("Uncompress", &Uncompress));
    misc.AddFunction(quillet::Function("SetNamedFullAccess", &SetNamedFullAccess));
    misc.AddFunction(quillet::Function("CalcFileCRC", &CalcFileCRC));
    misc.AddFunction(quillet::Function("CheckExistPath", &CheckExistPath));
    misc.AddFunction(quillet::Function("AppendPath", &AppendPath));
    misc.AddFunction(quillet::Function("ShDeleteFile", &ShDeleteFile));
    // WriteFile is overloaded, so Overload selects the version that takes wide text and two flags;
    // the second WriteFile entry is the byte adapter with its explicit count.
    misc.AddFunction(quillet::Function(
        "WriteFile", Overload<bool(const std::wstring&, const std::wstring&, bool, bool)>(&WriteFile)));
    misc.AddFunction(quillet::Function("WriteFile", &WriteFileBytes));
    misc.AddFunction(quillet::Function("BitwiseOr", &BitwiseOr));
    misc.AddFunction(quillet::Function("BitwiseAnd", &BitwiseAnd));
    misc.AddFunction(quillet::Function("BitwiseXor", &BitwiseXor));
    misc.AddFunction(quillet::Function("StringCompare", &StringCompare));
    misc.AddFunction(quillet::Function("MessageBox", &MessageBoxForScript));
}

}  // namespace vorn::misc
