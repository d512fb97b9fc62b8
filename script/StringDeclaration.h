/*
 * StringOperations<S>::Declare starts from the container class of S. It adds a constructor that
 * reads a script string whole, the factories, the string methods as overload sets under one name,
 * the operators and npos, and finally nests the iterator classes. The operation structs let
 * DeclareSearch and DeclareFill register the same overload shapes once for five searches and for
 * append and assign. Sizes and positions go through FromScriptSize on the way in and ToScriptSize
 * on the way out. Counts that could grow the string pass CheckScriptLength first.
 */
#pragma once
// The ready-made class of a standard string type (std.string, std.wstring):
// a container of characters with the string operations, its four iterator
// classes nested in its class table. Sizes and positions are the 32-bit
// values scripts see; a null text (nil) counts as empty, and a count of
// characters taken from a text never goes past its end.
#include <algorithm>
#include <string>
#include <utility>

#include "script/ContainerDeclarations.h"
#include "script/CustomClass.h"
#include "script/Namespace.h"
#include "script/ScriptSize.h"

namespace quillet::impl {

// The static one-element array gives every nil text a valid empty C string, so the standard calls
// below never receive a null pointer.
template <class Ch>
const Ch* TextOrEmpty(const Ch* text)
{
    static const Ch empty[1] = {};
    return text ? text : empty;
}

// The count is clamped to the text's length up to its first character 0. For "abc", 10 gives 3,
// npos (size_t(-1) after FromScriptSize) gives 3, 2 gives 2, and nil gives 0.
template <class Ch>
size_t TextCount(const Ch* text, ScriptSize count)
{
    const size_t length = text ? std::char_traits<Ch>::length(text) : 0;
    return std::min(FromScriptSize(count), length);
}

// The constructor from one text, which is also how a script's string becomes
// a native string argument: it reads the string with its length, so a
// character 0 inside stays part of the text. The other text parameters are C
// strings and end at their first character 0.
template <class S>
class TextConstructor : public ConstructorClass<S, std::nullptr_t, const typename S::value_type*> {
public:
    TextConstructor()
        : ConstructorClass<S, std::nullptr_t, const typename S::value_type*>(nullptr, false, MakePolicyList())
    {
    }

protected:
    void* CreateObject(CHost&, lua_State* L, int first) override
    {
        // Anything but a Lua string, a number or a missing argument included, builds an empty
        // string.
        if (lua_type(L, first) != LUA_TSTRING) return new S();
        if constexpr (std::is_same_v<typename S::value_type, char>) {
            size_t length = 0;
            // Taking the length from lua_tolstring keeps the characters after an embedded 0.
            const char* text = lua_tolstring(L, first, &length);
            return new S(text, length);
        } else {
            std::wstring text;
            bool isNull = false;
            // A wide string is converted by ExtractWideText, and the result is moved into the new
            // object.
            ExtractWideText(L, first, text, isNull);
            return new S(std::move(text));
        }
    }
};

// The five searches that share their overloads.
struct FindOperation {
    // Each operation struct only forwards its arguments to the member of the same name, so one
    // template per overload shape serves all five searches.
    template <class S, class... A>
    static size_t Call(const S& s, const A&... a)
    {
        return s.find(a...);
    }
};
struct FindFirstNotOfOperation {
    template <class S, class... A>
    static size_t Call(const S& s, const A&... a)
    {
        return s.find_first_not_of(a...);
    }
};
struct FindFirstOfOperation {
    template <class S, class... A>
    static size_t Call(const S& s, const A&... a)
    {
        return s.find_first_of(a...);
    }
};
struct FindLastNotOfOperation {
    template <class S, class... A>
    static size_t Call(const S& s, const A&... a)
    {
        return s.find_last_not_of(a...);
    }
};
struct FindLastOfOperation {
    template <class S, class... A>
    static size_t Call(const S& s, const A&... a)
    {
        return s.find_last_of(a...);
    }
};

// append and assign, which share their nine forms.
struct AppendOperation {
    static constexpr const char* kName = "append";
    // kName is both the script method name and the label of a length failure. kAppends tells the
    // fill check whether the current size counts toward the new length.
    static constexpr bool kAppends = true;
    template <class S, class... A>
    static S& Call(S& s, const A&... a)
    {
        return s.append(a...);
    }
};
struct AssignOperation {
    static constexpr const char* kName = "assign";
    static constexpr bool kAppends = false;
    template <class S, class... A>
    static S& Call(S& s, const A&... a)
    {
        return s.assign(a...);
    }
};

template <class S>
struct StringOperations {
    using Ch = typename S::value_type;
    using Text = const Ch*;
    using Seq = Sequence<S>;

    template <class Op>
    static void DeclareSearch(CustomClass<S>& cls, const char* name)
    {
        cls.Method(
            name, +[](const S& s, Text text, ScriptSize pos) {
                // Positions convert both ways: a script npos becomes the native npos, and a native
                // not-found result comes back as 4294967295. Searching for "x" in "abc" therefore
                // returns npos to the script.
                return ToScriptSize(Op::Call(s, TextOrEmpty(text), FromScriptSize(pos)));
            });
        cls.Method(
            name, +[](const S& s, Text text, ScriptSize pos, ScriptSize n) {
                // Clamping n keeps the search from reading past the text: find("ab", 0, 10)
                // compares two characters, not ten.
                return ToScriptSize(Op::Call(s, TextOrEmpty(text), FromScriptSize(pos), TextCount(text, n)));
            });
        cls.Method(
            name, +[](const S& s, const S& str, ScriptSize pos) {
                return ToScriptSize(Op::Call(s, str, FromScriptSize(pos)));
            });
    }

    template <class Op>
    static void DeclareFill(CustomClass<S>& cls)
    {
        const char* name = Op::kName;
        cls.Method(
            name, +[](S& s, Text text) -> S& { return Op::Call(s, TextOrEmpty(text)); });
        cls.Method(
            name,
            +[](S& s, Text text, ScriptSize n) -> S& { return Op::Call(s, TextOrEmpty(text), TextCount(text, n)); });
        cls.Method(
            name, +[](S& s, const S& str, ScriptSize pos, ScriptSize n) -> S& {
                // The source position and count pass through unclamped. The standard call limits n
                // to what str has after pos and throws out_of_range when pos is past its end.
                return Op::Call(s, str, FromScriptSize(pos), FromScriptSize(n));
            });
        cls.Method(
            name, +[](S& s, const S& str) -> S& { return Op::Call(s, str); });
        cls.Method(
            name, +[](S& s, ScriptSize n, Ch c) -> S& {
                // Append counts the current size, assign only n. Appending 5 characters to a
                // string of 16777214 asks for 16777219, which fails as "append: more than 16777216
                // elements asked for".
                CheckScriptLength(Op::kAppends ? s.size() + n : n, Op::kName);
                return Op::Call(s, static_cast<size_t>(n), c);
            });
        // There is one range form per iterator class, so the bounds may come from any of the four
        // iterator kinds.
        DeclareFillRange<Op, typename Seq::It>(cls);
        DeclareFillRange<Op, typename Seq::ConstIt>(cls);
        DeclareFillRange<Op, typename Seq::ReverseIt>(cls);
        DeclareFillRange<Op, typename Seq::ConstReverseIt>(cls);
    }

    template <class Op, class Holder>
    static void DeclareFillRange(CustomClass<S>& cls)
    {
        cls.Method(
            Op::kName, +[](S& s, const Holder& first, const Holder& last) {
                // The range is read into a copy, with Op::kName naming any failure, and the
                // standard call receives the copy's native iterators.
                const auto copy = Holder::CopyRange(first, last, Op::kName);
                Op::Call(s, copy.begin(), copy.end());
            });
    }

    static Namespace Declare(const char* name)
    {
        // The class begins as the container declaration of S, and the string-specific constructor,
        // factories and methods are added to it.
        auto cls = quillet::DeclareContainer<S>(name);
        cls.AddConstructor(std::make_unique<TextConstructor<S>>());
        // The text factory clamps n with TextCount, so an n beyond the text's length copies only
        // the characters it has.
        cls.Factory(+[](Text text, ScriptSize n) { return new S(TextOrEmpty(text), TextCount(text, n)); });
        cls.Factory(+[](const S& str, ScriptSize pos) { return new S(str, FromScriptSize(pos)); });
        cls.Factory(+[](const S& str, ScriptSize pos, ScriptSize n) {
            return new S(str, FromScriptSize(pos), FromScriptSize(n));
        });
        // A fill factory is refused above the limit: asking for 20000000 copies of a character
        // throws length_error instead of building the string.
        cls.Factory(+[](ScriptSize n, Ch c) { return new S(CheckScriptLength(n, "string"), c); });

        // erase with n as npos removes everything from pos to the end, as the native call does
        // with size_t(-1).
        cls.Method(
            "erase",
            +[](S& s, ScriptSize pos, ScriptSize n) -> S& { return s.erase(FromScriptSize(pos), FromScriptSize(n)); });
        cls.Method(
            "insert",
            +[](S& s, ScriptSize pos, Text text) -> S& { return s.insert(FromScriptSize(pos), TextOrEmpty(text)); });
        cls.Method(
            "insert", +[](S& s, ScriptSize pos, Text text, ScriptSize n) -> S& {
                return s.insert(FromScriptSize(pos), TextOrEmpty(text), TextCount(text, n));
            });
        cls.Method(
            "insert", +[](S& s, ScriptSize pos, const S& str) -> S& { return s.insert(FromScriptSize(pos), str); });
        cls.Method(
            "insert", +[](S& s, ScriptSize pos, const S& str, ScriptSize pos2, ScriptSize n) -> S& {
                return s.insert(FromScriptSize(pos), str, FromScriptSize(pos2), FromScriptSize(n));
            });
        cls.Method(
            "insert", +[](S& s, ScriptSize pos, ScriptSize n, Ch c) -> S& {
                // The check counts the current size plus n, which is the length the string would
                // reach.
                CheckScriptLength(s.size() + n, "insert");
                return s.insert(FromScriptSize(pos), static_cast<size_t>(n), c);
            });
        cls.Method(
            "insert", +[](S& s, const typename Seq::It& position, ScriptSize n, Ch c) {
                CheckScriptLength(s.size() + n, "insert");
                // Seq::Where turns the script iterator into a native position of s before the
                // insert.
                s.insert(Seq::Where(s, position, "insert"), static_cast<size_t>(n), c);
            });
        cls.Method(
            "insert", +[](S& s, const typename Seq::It& position, Ch c) {
                // The returned iterator wraps the native position of the inserted character and is
                // tied to s.
                return typename Seq::It(s, s.insert(Seq::Where(s, position, "insert"), c));
            });
        DeclareFill<AppendOperation>(cls);
        DeclareFill<AssignOperation>(cls);
        // Both at forms throw out_of_range from the native call when pos is at or past the end.
        // Each returns a reference to the character.
        cls.Method(
            "at", +[](S& s, ScriptSize pos) -> Ch& { return s.at(FromScriptSize(pos)); });
        cls.Method(
            "at", +[](const S& s, ScriptSize pos) -> const Ch& { return s.at(FromScriptSize(pos)); });
        cls.Method(
            "c_str", +[](const S& s) { return s.c_str(); });
        // A capacity beyond 32 bits saturates to 4294967294 through ToScriptSize.
        cls.Method(
            "capacity", +[](const S& s) { return ToScriptSize(s.capacity()); });
        cls.Method(
            "compare", +[](const S& s, const S& str) { return s.compare(str); });
        cls.Method(
            "compare", +[](const S& s, ScriptSize pos, ScriptSize n, const S& str) {
                return s.compare(FromScriptSize(pos), FromScriptSize(n), str);
            });
        cls.Method(
            "compare", +[](const S& s, Text text) { return s.compare(TextOrEmpty(text)); });
        cls.Method(
            "compare", +[](const S& s, ScriptSize pos, ScriptSize n, Text text) {
                return s.compare(FromScriptSize(pos), FromScriptSize(n), TextOrEmpty(text));
            });
        DeclareSearch<FindOperation>(cls, "find");
        DeclareSearch<FindFirstNotOfOperation>(cls, "find_first_not_of");
        DeclareSearch<FindFirstOfOperation>(cls, "find_first_of");
        DeclareSearch<FindLastNotOfOperation>(cls, "find_last_not_of");
        DeclareSearch<FindLastOfOperation>(cls, "find_last_of");
        cls.Method(
            "length", +[](const S& s) { return ToScriptSize(s.length()); });
        // max_size reports the script limit, 16777216, which is where CheckScriptLength starts
        // refusing, not the native maximum.
        cls.Method(
            "max_size", +[](const S&) { return static_cast<ScriptSize>(kMaxScriptLength); });
        cls.Method(
            "push_back", +[](S& s, Ch c) { s.push_back(c); });
        cls.Method(
            "replace", +[](S& s, ScriptSize pos, ScriptSize n, Text text) -> S& {
                return s.replace(FromScriptSize(pos), FromScriptSize(n), TextOrEmpty(text));
            });
        cls.Method(
            "replace", +[](S& s, ScriptSize pos, ScriptSize n, const S& str) -> S& {
                return s.replace(FromScriptSize(pos), FromScriptSize(n), str);
            });
        cls.Method(
            "replace", +[](S& s, ScriptSize pos, ScriptSize n, Text text, ScriptSize m) -> S& {
                return s.replace(FromScriptSize(pos), FromScriptSize(n), TextOrEmpty(text), TextCount(text, m));
            });
        cls.Method(
            "replace", +[](S& s, ScriptSize pos, ScriptSize n, ScriptSize m, Ch c) -> S& {
                // The check adds m to the current size without subtracting the n characters
                // removed, so it is an upper bound on the new length.
                CheckScriptLength(s.size() + m, "replace");
                return s.replace(FromScriptSize(pos), FromScriptSize(n), static_cast<size_t>(m), c);
            });
        // reserve and resize are checked against the limit before the native string is asked for
        // memory.
        cls.Method(
            "reserve", +[](S& s, ScriptSize n) { s.reserve(CheckScriptLength(n, "basic_string::reserve")); });
        cls.Method(
            "resize", +[](S& s, ScriptSize n, Ch c) { s.resize(CheckScriptLength(n, "resize"), c); });
        cls.Method(
            "rfind", +[](const S& s, Ch c, ScriptSize pos) { return ToScriptSize(s.rfind(c, FromScriptSize(pos))); });
        // A one-character Lua string fits the character form and the text form
        // equally well (the narrow string only); both give the same answer, and
        // the text form is the one taken.
        cls.PreferredMethod(
            "rfind", +[](const S& s, Text text, ScriptSize pos) {
                return ToScriptSize(s.rfind(TextOrEmpty(text), FromScriptSize(pos)));
            });
        cls.Method(
            "rfind", +[](const S& s, Text text, ScriptSize pos, ScriptSize n) {
                return ToScriptSize(s.rfind(TextOrEmpty(text), FromScriptSize(pos), TextCount(text, n)));
            });
        cls.Method(
            "rfind",
            +[](const S& s, const S& str, ScriptSize pos) { return ToScriptSize(s.rfind(str, FromScriptSize(pos))); });
        // substr returns a new string of n characters from pos, running to the end when n is npos.
        cls.Method(
            "substr",
            +[](S& s, ScriptSize pos, ScriptSize n) { return s.substr(FromScriptSize(pos), FromScriptSize(n)); });

        cls.Operator(
            OpToString, +[](const S& s) { return s.c_str(); });
        cls.Operator(
            OpAdd, +[](const S& a, const S& b) { return a + b; });
        cls.Operator(
            OpEq, +[](const S& a, const S& b) { return a == b; });
        // A nil text compares as empty, so an empty string equals nil.
        cls.Operator(
            OpEq, +[](const S& a, Text b) { return a == TextOrEmpty(b); });
        cls.Operator(
            OpEq, +[](Text a, const S& b) { return TextOrEmpty(a) == b; });
        // Concatenation is declared in both text orders, so a Lua string may stand on either side
        // of the string object.
        cls.Operator(
            OpConcat, +[](const S& a, const S& b) { return a + b; });
        cls.Operator(
            OpConcat, +[](const S& a, Text b) { return a + TextOrEmpty(b); });
        cls.Operator(
            OpConcat, +[](Text a, const S& b) { return TextOrEmpty(a) + b; });
        // npos in the class table is the same 4294967295 that the searches return when nothing
        // matches.
        cls.Constant("npos", kScriptNpos);
        // The iterator classes end up nested in this class's table, and the whole is returned as
        // one namespace batch.
        return NestIterators(name, std::move(cls));
    }
};

}  // namespace quillet::impl

namespace quillet {

// The class of a standard string type with its iterator classes, in a batch
// for the caller's batch ("std" holds "string" and "wstring").
template <class S>
Namespace DeclareString(const char* name)
{
    return impl::StringOperations<S>::Declare(name);
}

}  // namespace quillet
