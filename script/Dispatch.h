#pragma once
// Overload costs and the texts of failed calls, shared by the dispatchers of
// methods, operators, constructors and functions.
#include <cstddef>
#include <string>

#include "script/Host.h"
#include "script/LuaApi.h"

namespace quillet::impl {

// The cost of a parameter or overload that does not fit.
constexpr int kNoMatch = 1000000;

// Candidate lists: how many overloads an error lists, and the size of the
// buffer their text is built in.
constexpr size_t kMethodCandidates = 49;
constexpr size_t kFunctionCandidates = 19;
constexpr size_t kMethodCandidateBuffer = 65536;
constexpr size_t kFunctionCandidateBuffer = 4096;

inline int MultiplyCost(int a, int b)
{
    const long long product = static_cast<long long>(a) * b;
    return product >= kNoMatch ? kNoMatch : static_cast<int>(product);
}

// One line per stack value from first to the top ("* number\n"), or "None\n".
std::string DescribeLuaArguments(lua_State* L, int first);

// Appends a candidate's signature and a line break, never growing the text
// beyond its buffer (one byte stays for the terminator).
void AppendCandidate(std::string& text, const std::string& signature, size_t bufferSize);

inline const char* FailureReason(int best)
{
    return best >= kNoMatch ? "no one can be used" : "ambiguity";
}

// Collects the cheapest overloads while they are costed in registration order.
// A tie is ambiguous unless exactly one of the tied overloads is marked as
// preferred on a tie.
template <class Overload, size_t kLimit>
struct OverloadChoice {
    int best = kNoMatch;
    size_t count = 0;
    size_t preferredCount = 0;
    Overload* preferred = nullptr;
    Overload* candidates[kLimit];

    void Offer(Overload* overload, int cost, bool preferredOnTie = false)
    {
        if (cost < best) {
            best = cost;
            candidates[0] = overload;
            count = 1;
            preferredCount = 0;
        } else if (cost == best) {
            if (count < kLimit) candidates[count] = overload;
            ++count;
        } else {
            return;
        }
        if (preferredOnTie) {
            ++preferredCount;
            preferred = overload;
        }
    }
    Overload* Chosen() const
    {
        if (best >= kNoMatch) return nullptr;
        if (count == 1) return candidates[0];
        return preferredCount == 1 ? preferred : nullptr;
    }

    // The candidates' signatures, one per line, within the buffer size.
    std::string Candidates(CHost& host, size_t bufferSize) const
    {
        std::string text;
        for (size_t i = 0; i < count && i < kLimit; ++i)
            AppendCandidate(text, candidates[i]->GetSignature(host), bufferSize);
        return text;
    }
};

// Deletes the temporaries created inside it (implicit creation) when it ends.
class ImplicitHoldersScope {
public:
    explicit ImplicitHoldersScope(CHost& host) : m_Host(host), m_Count(host.GetImplicitHolderCount()) {}
    ~ImplicitHoldersScope()
    {
        if (m_Host.GetImplicitHolderCount() > m_Count) m_Host.PopImplicitHolders(m_Count);
    }
    ImplicitHoldersScope(const ImplicitHoldersScope&) = delete;
    ImplicitHoldersScope& operator=(const ImplicitHoldersScope&) = delete;

private:
    CHost& m_Host;
    size_t m_Count;
};

}  // namespace quillet::impl
