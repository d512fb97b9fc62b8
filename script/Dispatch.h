#pragma once
// Overload costs and the texts of failed calls, shared by the dispatchers of
// methods, operators, constructors and functions.
#include <cstddef>
#include <string>

#include "script/LuaApi.h"

namespace quillet {
class CHost;
}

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

inline const char* FailureReason(int best) { return best >= kNoMatch ? "no one can be used" : "ambiguity"; }

// Collects the cheapest overloads while they are costed in registration order.
template <class Overload, size_t kLimit>
struct OverloadChoice {
    int best = kNoMatch;
    size_t count = 0;
    Overload* candidates[kLimit];

    void Offer(Overload* overload, int cost)
    {
        if (cost < best) {
            best = cost;
            candidates[0] = overload;
            count = 1;
        } else if (cost == best && count < kLimit) {
            candidates[count++] = overload;
        }
    }
    Overload* Chosen() const { return best < kNoMatch && count == 1 ? candidates[0] : nullptr; }

    // The candidates' signatures, one per line, within the buffer size.
    std::string Candidates(CHost& host, size_t bufferSize) const
    {
        std::string text;
        for (size_t i = 0; i < count; ++i) AppendCandidate(text, candidates[i]->GetSignature(host), bufferSize);
        return text;
    }
};

// Deletes the temporaries created inside it (implicit creation) when it ends.
class ImplicitHoldersScope {
public:
    explicit ImplicitHoldersScope(CHost& host);
    ~ImplicitHoldersScope();
    ImplicitHoldersScope(const ImplicitHoldersScope&) = delete;
    ImplicitHoldersScope& operator=(const ImplicitHoldersScope&) = delete;

private:
    CHost& m_Host;
    size_t m_Count;
};

}  // namespace quillet::impl
