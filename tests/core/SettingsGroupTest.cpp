/*
 * Tests the settings tree: groups with an id, ordered attributes and ordered children, where a
 * child may also be indexed under a name given when it is added. Each lookup has two forms. The
 * plain form returns one shared empty group on a miss, so calls can be chained. The form ending in
 * Ref returns nullptr. The tests follow sibling and parent links through adding, removing and
 * taking children, then check depth-first search, typed attribute getters, deep copies, and the
 * pool that shares attribute texts and collects dead ones.
 */
#include <gtest/gtest.h>

#include "core/BadCast.h"
#include "core/LogClient.h"
#include "core/Settings.h"

using namespace vorn::core;

namespace {

// Made through make_shared because AddChild and the tree hold groups by shared pointer.
SettingsGroupPtr Group(const std::wstring& name)
{
    return std::make_shared<CSettingsGroup>(name);
}

// Renders a group as id(name=value,...) and then each child in brackets, recursively in child
// order; src with a=1 and one child y gives "src(a=1)[y()]".
std::wstring Describe(const CSettingsGroup& g)
{
    std::wstring out = g.GetId() + L"(";
    for (unsigned i = 0; i < g.EnumAttributes(); ++i)
        out += (i ? L"," : L"") + g.GetAttribute(i) + L"=" + g.GetValue(g.GetAttribute(i));
    out += L")";
    for (const SettingsGroupPtr& c : g.GetChildren()) out += L"[" + Describe(*c) + L"]";
    return out;
}

}  // namespace

TEST(SettingsGroup, LookupsNeverMeetNull)
{
    // Every plain lookup on the empty group gives that same group, so a chain of misses never
    // reaches null; the Ref form gives nullptr instead.
    const SettingsGroupPtr& empty = CSettingsGroup::Empty();
    EXPECT_EQ(empty->GetChild(L"x"), empty);
    EXPECT_EQ(empty->GetChild(L"x")->GetFirstChild()->GetNamedChild(L"y"), empty);
    EXPECT_EQ(empty->GetChildRef(L"x"), nullptr);
    CSettings root;
    root.AddChild(Group(L"a"), L"");
    EXPECT_EQ(root.GetNextSibling(), empty);  // a root has an empty name
    // The only child has no next sibling.
    EXPECT_EQ(root.GetFirstChild()->GetNextSiblingRef(), nullptr);
    EXPECT_EQ(root.GetValue(L"missing"), L"");
}

TEST(SettingsGroup, ChildrenIndexAndSiblings)
{
    CSettings root;
    auto a = Group(L"item"), b = Group(L"other"), c = Group(L"item");
    // An empty name adds a child without indexing it; EnumChildren with an id counts children of
    // that id, two "item" groups here.
    root.AddChild(a, L"first");
    root.AddChild(b, L"");
    root.AddChild(c, L"third");
    EXPECT_EQ(root.EnumChildren(), 3u);
    EXPECT_EQ(root.EnumChildren(L"item"), 2u);
    EXPECT_EQ(a->GetNextSiblingRef(), b);
    EXPECT_EQ(b->GetNextSiblingRef(), c);
    EXPECT_EQ(root.GetNamedChild(L"third"), c);
    // The index needs the exact name; a prefix misses.
    EXPECT_EQ(root.GetNamedChildRef(L"thir"), nullptr);

    // Removing b links a straight to c and clears b's parent.
    root.RemoveChild(*b);
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(a->GetNextSiblingRef(), c);
    CSettingsGroup stranger(L"item");
    // A group that is no child of root is ignored, and the count stays 2.
    root.RemoveChild(stranger);
    EXPECT_EQ(root.EnumChildren(), 2u);
    root.RemoveChild(*a);
    EXPECT_EQ(root.GetNamedChildRef(L"first"), nullptr);
    EXPECT_EQ(root.GetNamedChild(L"third"), c);

    // Re-adding appends a at the end, so TakeChildren returns c then a; it also empties the index
    // and clears each child's parent and sibling links.
    root.AddChild(a, L"first");
    EXPECT_EQ(root.TakeChildren(), (std::vector<SettingsGroupPtr>{c, a}));
    EXPECT_EQ(root.EnumChildren(), 0u);
    EXPECT_EQ(root.GetNamedChildRef(L"third"), nullptr);
    EXPECT_EQ(c->GetParent(), nullptr);
    EXPECT_EQ(c->GetNextSiblingRef(), nullptr);
}

TEST(SettingsGroup, RecursiveSearchIsDepthFirstInDocumentOrder)
{
    CSettings root;
    auto first = Group(L"box"), second = Group(L"target"), grandchild = Group(L"target");
    first->AddChild(grandchild, L"deep");
    root.AddChild(first, L"box");
    root.AddChild(second, L"shallow");
    // With true the search is depth first in order, so the grandchild under the earlier "box" wins
    // over the later direct child; with false only direct children count, for the named index too.
    EXPECT_EQ(root.GetChildRef(L"target", true), grandchild);
    EXPECT_EQ(root.GetChildRef(L"target", false), second);
    EXPECT_EQ(root.GetNamedChildRef(L"deep", true), grandchild);
    EXPECT_EQ(root.GetNamedChildRef(L"deep", false), nullptr);

    auto t1 = Group(L"button_template"), t2 = Group(L"button_template");
    t1->AddAttribute(L"id", L"small");
    t2->AddAttribute(L"id", L"big");
    root.AddChild(t1, L"");
    root.AddChild(t2, L"");
    // Matches on id and attribute value; a miss gives the empty group, not nullptr.
    EXPECT_EQ(root.GetChildByAttribute(L"button_template", L"id", L"big"), t2);
    EXPECT_EQ(root.GetChildByAttribute(L"button_template", L"id", L"none"), CSettingsGroup::Empty());
}

TEST(SettingsGroup, ChildOutlivingItsParentHasNoParent)
{
    SettingsGroupPtr survivor;
    {
        auto parent = Group(L"p");
        survivor = Group(L"c");
        parent->AddChild(survivor, L"");
        parent->AddChild(Group(L"d"), L"");
    }
    // The child doesn't keep its parent alive: once the parent's scope ends, its parent and
    // sibling lookups give nullptr.
    EXPECT_EQ(survivor->GetParent(), nullptr);
    EXPECT_EQ(survivor->GetNextSiblingRef(), nullptr);
}

TEST(SettingsGroup, AttributesFirstOneWins)
{
    CSettingsGroup g(L"g");
    // A repeated name is stored again rather than replaced; GetValue finds the first, so the count
    // is 3 and index 2 is "other".
    g.AddAttribute(L"k", L"first");
    g.AddAttribute(L"k", L"second");
    g.AddAttribute(L"other", L"x");
    EXPECT_EQ(g.GetValue(L"k"), L"first");
    EXPECT_EQ(g.EnumAttributes(), 3u);
    EXPECT_EQ(g.GetAttribute(2), L"other");
    // An index past the end gives an empty name.
    EXPECT_EQ(g.GetAttribute(3), L"");
    EXPECT_TRUE(g.IsValue(L"k"));
    // Names compare case sensitively.
    EXPECT_FALSE(g.IsValue(L"K"));
}

TEST(SettingsGroup, TypedGetters)
{
    CSettingsGroup g(L"g");
    for (auto [name, value] : std::initializer_list<std::pair<const wchar_t*, const wchar_t*>>{{L"int", L"-42"},
                                                                                               {L"empty", L""},
                                                                                               {L"spaced", L" 5"},
                                                                                               {L"trailing", L"5 "},
                                                                                               {L"float", L"1.5e1"},
                                                                                               {L"point", L"0x10 010"},
                                                                                               {L"one", L"10"},
                                                                                               {L"rect", L"1 2 3"},
                                                                                               {L"color", L"#128"},
                                                                                               {L"text", L"\u00e9"}}) {
        g.AddAttribute(name, value);
    }
    int32_t i = 7;
    // A missing attribute leaves the output as it was; an empty one sets 0.
    g.GetInt(L"absent", i);
    EXPECT_EQ(i, 7);
    g.GetInt(L"int", i);
    EXPECT_EQ(i, -42);
    g.GetInt(L"empty", i);
    EXPECT_EQ(i, 0);
    // A space on either side, a fraction or a non-digit throws boost::bad_lexical_cast with the
    // text "bad cast"; no prefix is taken.
    for (const wchar_t* bad : {L"spaced", L"trailing", L"float", L"text"}) {
        try {
            g.GetInt(bad, i);
            ADD_FAILURE() << "no bad cast";
        } catch (const boost::bad_lexical_cast& e) {
            EXPECT_STREQ(e.what(), "bad cast");
        }
    }
    float f = 3;
    // Exponents are read: 1.5e1 gives 15.
    g.GetFloat(L"float", f);
    EXPECT_EQ(f, 15.0f);
    EXPECT_EQ(g.GetFloatValue(L"absent"), 0.0f);
    // GetFloatValue gives 0 for an absent name but throws BadCast on text it can't read.
    EXPECT_THROW(g.GetFloatValue(L"spaced"), BadCast);

    // Point parts take C prefixes, so "0x10" is 16 and "010" is 8; a missing second part is 0.
    EXPECT_EQ(g.GetPoint(L"point"), (vorn::misc::Vector<int>(16, 8)));
    EXPECT_EQ(g.GetPoint(L"one"), (vorn::misc::Vector<int>(10, 0)));
    EXPECT_EQ(g.GetPoint(L"absent"), (vorn::misc::Vector<int>(0, 0)));
    vorn::misc::Rect<int> r(9, 9, 9, 9);
    g.GetRect(L"absent", r);
    EXPECT_EQ(r, (vorn::misc::Rect<int>(9, 9, 9, 9)));
    g.GetRect(L"rect", r);
    // Missing rect parts become 0, an empty text zeros all four, and an absent name leaves r
    // untouched.
    EXPECT_EQ(r, (vorn::misc::Rect<int>(1, 2, 3, 0)));
    g.GetRect(L"empty", r);
    EXPECT_EQ(r, (vorn::misc::Rect<int>(0, 0, 0, 0)));

    vorn::graphics::Color c(1, 2, 3, 4);
    // Color follows the same rules: absent leaves it, empty gives all zeros.
    g.GetColor(L"absent", c);
    EXPECT_EQ(c, vorn::graphics::Color(1, 2, 3, 4));
    g.GetColor(L"color", c);
    EXPECT_EQ(c, vorn::graphics::Color(255, 255, 255, 128));
    g.GetColor(L"empty", c);
    EXPECT_EQ(c, vorn::graphics::Color(0, 0, 0, 0));

    std::wstring w = L"keep";
    g.GetString(L"absent", w);
    EXPECT_EQ(w, L"keep");
    g.GetString(L"empty", w);
    EXPECT_EQ(w, L"");
    std::string n;
    // Narrow outputs get the UTF-8 bytes of the wide value.
    g.GetString(L"text", n);
    EXPECT_EQ(n, "\xC3\xA9");
    EXPECT_EQ(g.GetNarrowValue(L"text"), "\xC3\xA9");
    EXPECT_EQ(g.GetValueCopy(L"int"), L"-42");
}

TEST(SettingsGroup, CopyToAppendsDeepCopiesWithTheirIndexNames)
{
    auto source = Group(L"src");
    source->AddAttribute(L"a", L"1");
    auto child = Group(L"child");
    child->AddChild(Group(L"grand"), L"g");
    source->AddChild(child, L"named");
    source->AddChild(Group(L"plain"), L"");

    CSettingsGroup target(L"old");
    target.AddChild(Group(L"kept"), L"");
    target.AddAttribute(L"gone", L"x");
    // CopyTo takes the source's id and attributes and drops the target's own. It keeps the
    // target's children and appends deep copies of the source's children, each still indexed by
    // its name. The result is kept, named and plain, three in all.
    source->CopyTo(target);
    EXPECT_EQ(target.GetId(), L"src");
    EXPECT_EQ(target.EnumChildren(), 3u);
    EXPECT_EQ(target.GetFirstChild()->GetId(), L"kept");
    SettingsGroupPtr copied = target.GetNamedChildRef(L"named");
    ASSERT_TRUE(copied);
    // The copy is a new object, not the source's child.
    EXPECT_NE(copied, child);
    EXPECT_TRUE(copied->GetNamedChildRef(L"g"));
    EXPECT_EQ(target.GetValue(L"a"), L"1");
    EXPECT_FALSE(target.IsValue(L"gone"));
}

TEST(SettingsGroup, CopyIntoItselfOrItsSubtreeCopiesTheGroupAsItWas)
{
    // src(a=1) [x(b=2) [deep]] [y]
    auto build = [] {
        auto src = Group(L"src");
        src->AddAttribute(L"a", L"1");
        auto x = Group(L"x");
        x->AddAttribute(L"b", L"2");
        x->AddChild(Group(L"deep"), L"");
        src->AddChild(x, L"nx");
        src->AddChild(Group(L"y"), L"");
        return src;
    };
    // Each case builds a fresh tree, walks from src to the target by child ids split at '/', and
    // copies src into it. Every expected tree shows src as it stood before the copy, with none of
    // the appended copies copied again.
    struct Case {
        const wchar_t* target;  // path of child names from src, empty for src itself
        std::wstring tree;
    } cases[] = {
        {L"", L"src(a=1)[x(b=2)[deep()]][y()][x(b=2)[deep()]][y()]"},
        {L"y", L"src(a=1)[x(b=2)[deep()]][src(a=1)[x(b=2)[deep()]][y()]]"},
        {L"x/deep", L"src(a=1)[x(b=2)[src(a=1)[x(b=2)[deep()]][y()]]][y()]"},
    };
    for (const Case& c : cases) {
        const SettingsGroupPtr src = build();
        SettingsGroupPtr target = src;
        std::wstring path = c.target;
        for (size_t start = 0; start < path.size();) {
            // find gives npos once no '/' is left, and min turns that into the end so the last
            // part is taken; start then passes the end and the loop stops.
            const size_t end = std::min(path.find(L'/', start), path.size());
            target = target->GetChildRef(path.substr(start, end - start));
            ASSERT_TRUE(target) << c.target;
            start = end + 1;
        }
        src->CopyTo(*target);
        EXPECT_EQ(Describe(*src), c.tree) << c.target;
        // Copying into itself keeps the original child reachable under its index name "nx".
        if (target == src) {
            EXPECT_TRUE(src->GetNamedChildRef(L"nx"));
        }
    }
}

TEST(SettingsValuePool, SharesTextsAndCollectsDeadOnes)
{
    std::vector<std::wstring> lines;
    // Collecting the pool writes "strings gc" start and end lines to the log, and the observer
    // keeps only those.
    CLogClient::Instance().SetObserver([&](const std::wstring&, int, const std::wstring& text) {
        if (text.find(L"strings gc") != std::wstring::npos) lines.push_back(text);
    });
    {
        CSettingsGroup keep(L"keep");
        keep.AddAttribute(L"v", L"a value that stays in use for the whole test");
        {
            CSettingsGroup big(L"big");
            // 600 different texts push the pool's total past 4096.
            for (int i = 0; i < 600; ++i) big.AddAttribute(L"k", L"transient value number " + std::to_wstring(i));
            // The same text as keep's value, which must still read right after the collection.
            big.AddAttribute(L"again", L"a value that stays in use for the whole test");
            EXPECT_GT(CSettingsRefCountedConstString::GetPoolStats().total, 4096u);
        }
        // keep's value survives big's texts dying and the pool being collected.
        EXPECT_EQ(keep.GetValue(L"v"), L"a value that stays in use for the whole test");
        // For example a total of 5000 with 4500 live gives 500 × 100 / 5000 = 10, under 11, so the
        // check passes.
        const auto stats = CSettingsRefCountedConstString::GetPoolStats();
        // Either small enough to leave alone, or collected down to under 11 % dead.
        EXPECT_TRUE(stats.total <= 4096 || (stats.total - stats.live) * 100 / stats.total < 11) << stats.total;
    }
    CLogClient::Instance().SetObserver(nullptr);
    ASSERT_GE(lines.size(), 2u);
    // rfind with position 0 returns 0 only when the line starts with the prefix.
    EXPECT_EQ(lines[0].rfind(L"CSettingsRefCountedConstString strings gc start. bytes: ", 0), 0u);
    EXPECT_EQ(lines[1].rfind(L"CSettingsRefCountedConstString strings gc end. bytes: ", 0), 0u);
}
