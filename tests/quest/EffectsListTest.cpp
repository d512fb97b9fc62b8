/*
 * These tests drive the CEffectsList singleton. Each Update sweep calls Update on every effect in
 * order and releases at once any that return false, and Clear releases them all. ProbeEffect logs
 * each visit and its own destruction, and its onUpdate hook lets a test add effects or clear the
 * list mid-sweep. The fixture clears the shared list before and after each test because it
 * outlives any one test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "quest/BaseEffect.h"
#include "quest/EffectsList.h"

using hobe::CBaseEffect;
using hobe::CEffectsList;
using hobe::EffectPtr;

namespace {

// Stays for a number of sweeps, logging each visit and its release.
struct ProbeEffect : CBaseEffect {
    ProbeEffect(std::string name, int sweeps, std::vector<std::string>& log) : name(name), sweeps(sweeps), log(log) {}
    ~ProbeEffect() override { log.push_back(name + " released"); }
    bool Update() override
    {
        log.push_back(name);
        if (onUpdate) onUpdate();
        // With sweeps 2 the first visit returns true and the second false; with 1 the first visit
        // already ends it.
        return --sweeps > 0;
    }
    std::string name;
    int sweeps;
    // TearDown clears the list before the fixture's log is destroyed, so each destructor can still
    // write here.
    std::vector<std::string>& log;
    std::function<void()> onUpdate;
};

class EffectsListTest : public ::testing::Test {
protected:
    void SetUp() override { List().Clear(); }
    void TearDown() override { List().Clear(); }
    static CEffectsList& List() { return CEffectsList::Instance(); }

    std::vector<std::string> log;
};

TEST_F(EffectsListTest, APlainEffectIsDroppedByTheNextSweep)
{
    List().Update();  // empty: nothing to do
    List().AddEffect(new CBaseEffect);
    // A null effect is not counted.
    List().AddEffect(nullptr);
    EXPECT_EQ(List().GetCount(), 1u);
    List().Update();
    EXPECT_EQ(List().GetCount(), 0u);
}

TEST_F(EffectsListTest, SweepsVisitInOrderAndReleaseThoseThatAreDoneAtOnce)
{
    List().AddEffect(new ProbeEffect("a", 1, log));
    List().AddEffect(new ProbeEffect("b", 2, log));
    List().AddEffect(new ProbeEffect("c", 1, log));
    List().Update();
    List().Update();
    // Sweep one: a is released right after its visit, before b is visited; sweep two visits only
    // b.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a released", "b", "c", "c released", "b", "b released"}));
}

TEST_F(EffectsListTest, AnEffectAddedDuringASweepIsVisitedInIt)
{
    auto* first = new ProbeEffect("first", 1, log);
    first->onUpdate = [this] { List().AddEffect(new ProbeEffect("added", 2, log)); };
    List().AddEffect(first);
    List().Update();
    // The added effect is visited in the same sweep and survives it with one sweep left.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "first released", "added"}));
    EXPECT_EQ(List().GetCount(), 1u);
}

TEST_F(EffectsListTest, ClearReleasesEveryEffectAndMayComeFromASweep)
{
    List().AddEffect(new ProbeEffect("a", 5, log));
    List().AddEffect(new ProbeEffect("b", 5, log));
    List().Clear();
    EXPECT_EQ(log, (std::vector<std::string>{"a released", "b released"}));
    log.clear();

    // The test keeps its own reference, so the Clear that clearing triggers from inside its Update
    // does not destroy it mid-call.
    const EffectPtr clearing(new ProbeEffect("clearing", 5, log));
    static_cast<ProbeEffect&>(*clearing).onUpdate = [] { List().Clear(); };
    List().AddEffect(new ProbeEffect("before", 5, log));
    List().AddEffect(clearing);
    List().AddEffect(new ProbeEffect("after", 5, log));
    List().Update();  // the sweep ends with the list it swept
    // Clear releases before and after, so after is never visited; clearing's release is not logged
    // because the test still holds it.
    EXPECT_EQ(log, (std::vector<std::string>{"before", "clearing", "before released", "after released"}));
    EXPECT_EQ(List().GetCount(), 0u);
}

}  // namespace
