/*
 * Tests widget effects. Position and colour changes interpolate from the widget's value when added
 * to a target over a duration that starts after a delay. Each effect runs on its own timer in the
 * time manager's tree, which can be paused, sped up or removed through a parent timer. Dead
 * effects are dropped at the widget's next update. The update and draw hooks run in a fixed order
 * and tolerate the effect list changing mid-pass. The effect factory is checked at the end. The
 * fixture advances a manual clock, then the timer tree, then the widget, in frames of at most 50
 * ms.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/ApplicationBase.h"
#include "core/ApplicationInstance.h"
#include "core/TimeManager.h"
#include "core/Timer.h"
#include "graphics/Renderer.h"
#include "gui/ColorChangeEffect.h"
#include "gui/EffectFactory.h"
#include "gui/PositionChangeEffect.h"
#include "gui/Widget.h"
#include "platform/system/Clock.h"

using namespace vorn;
using graphics::Color;
using gui::CBaseWidget;
using gui::CColorChangeEffect;
using gui::CEffect;
using gui::CPositionChangeEffect;
using gui::EffectPtr;

namespace {

struct EffectApp : core::CApplicationBase {
    // Installs itself as the current application for its lifetime and clears that registration
    // when destroyed.
    EffectApp() { core::SetApplication(this); }
    ~EffectApp() { core::SetApplication(nullptr); }
};

// Records the hooks it gets; what it does in UpdateWidget is up to the test.
struct ProbeEffect : CEffect {
    // When given, alive is true while the probe exists and false after its destructor, so tests
    // can see when the widget released the last reference.
    ProbeEffect(const std::wstring& name, std::vector<std::wstring>& log, bool* alive = nullptr)
        : name(name), log(log), alive(alive)
    {
        if (alive) *alive = true;
    }
    ~ProbeEffect() override
    {
        if (alive) *alive = false;
    }
    void InitWidget(CBaseWidget&) override { log.push_back(name + L":init"); }
    void UpdateWidget(CBaseWidget& widget) override
    {
        log.push_back(name + L":update");
        if (onUpdate) onUpdate(widget);
    }
    void OnBeforeDraw(CBaseWidget& widget, graphics::CRenderer& renderer) override
    {
        // The renderer's matrix maps the origin to where the widget is drawn. int() truncates, so
        // an offset of 7.9 is logged as 7.
        const misc::Vector<float> origin = misc::Vector<float>(0, 0) * renderer.GetMatrix();
        log.push_back(name + L":before(" + std::to_wstring(int(origin.X)) + L"," + std::to_wstring(int(origin.Y)) +
                      L")");
        if (onDraw) onDraw(widget);
    }
    void OnAfterDraw(CBaseWidget&, graphics::CRenderer&) override { log.push_back(name + L":after"); }

    std::wstring name;
    std::vector<std::wstring>& log;
    bool* alive;
    std::function<void(CBaseWidget&)> onUpdate;
    std::function<void(CBaseWidget&)> onDraw;
};

struct DrawProbe : gui::CWidget {
    explicit DrawProbe(std::vector<std::wstring>& log) : CWidget(L"w", 0, 0), log(log) {}
    // Logs "draw" before the base drawing, so the log shows where the widget's own drawing falls
    // between the before and after hooks.
    void DoDraw(graphics::CRenderer& renderer) override
    {
        log.push_back(L"draw");
        CWidget::DoDraw(renderer);
    }
    std::vector<std::wstring>& log;
};

// A widget with effects on a manual clock: each frame steps the clock, the
// timer tree and then the widget, as the main loop does.
class EffectTest : public ::testing::Test {
protected:
    // The widget has no effects here; each test adds its own.
    EffectTest() : widget(new gui::CWidget(L"w", 0, 0)) {}

    core::CTimeManager& Timers() { return app.GetTimeManager(); }

    // Frames of at most 50 ms until the clock has run the given time since
    // the test began (the time of an effect made at the start and never paused).
    void RunTo(float ms)
    {
        while (m_Now < ms) Frame(std::min(50.0f, ms - m_Now));
    }
    float Now() const { return m_Now; }
    void Frame(float ms)
    {
        // The order matches the main loop: the clock moves first, the timers read it, and the
        // widget's effects read their timers.
        clock.Advance(ms);
        m_Now += ms;
        Timers().Update();
        widget->Update();
    }

    // The clock starts at 1000, while m_Now counts from 0 at the start of the test.
    platform::ManualClock clock{1000};
    EffectApp app;
    gui::WidgetPtr widget;

private:
    float m_Now = 0;
};

}  // namespace

TEST_F(EffectTest, PositionChangeWaitsForItsDelayThenMovesInAStraightLine)
{
    // Target (100, 0), duration 1000, delay 500. At 1000 it is 500 ms into the move, giving x 50;
    // at 1250 x is 75; at 1500 it reaches 100 and is dead.
    boost::intrusive_ptr<CPositionChangeEffect> effect(
        new CPositionChangeEffect(misc::Vector<float>(100, 0), 1000, 500, nullptr));
    widget->AddEffect(effect);
    struct Case {
        float time;
        float x;
        bool dead;
    };
    const Case cases[] = {{400, 0, false}, {1000, 50, false}, {1250, 75, false}, {1500, 100, true}};
    for (const Case& c : cases) {
        RunTo(c.time);
        EXPECT_EQ(widget->GetOffset().X, c.x) << c.time;
        EXPECT_EQ(widget->GetOffset().Y, 0.0f) << c.time;
        EXPECT_EQ(effect->IsDead(), c.dead) << c.time;
    }
    ASSERT_EQ(widget->GetEffects().size(), 1u);  // dropped at the following update, not before
    widget->Update();
    EXPECT_TRUE(widget->GetEffects().empty());
}

TEST_F(EffectTest, PositionChangeStartsFromTheOffsetItFindsWhenAdded)
{
    widget->SetOffset(20, 40);
    // Halfway through 200 ms from (20, 40) to (120, -60) gives (70, -10).
    widget->AddEffect(new CPositionChangeEffect(misc::Vector<float>(120, -60), 200, 0, nullptr));
    RunTo(100);
    EXPECT_EQ(widget->GetOffset(), misc::Vector<float>(70, -10));
    RunTo(200);
    EXPECT_EQ(widget->GetOffset(), misc::Vector<float>(120, -60));
}

TEST_F(EffectTest, ColorChangeTruncatesEachChannelOnTheWay)
{
    boost::intrusive_ptr<CColorChangeEffect> effect(new CColorChangeEffect(Color(0, 0, 0, 0), 100, 0, nullptr));
    widget->AddEffect(effect);
    RunTo(33);
    EXPECT_EQ(widget->GetColor(), Color(170, 170, 170, 170));  // 255 - 255 * 0.33 = 170.85
    EXPECT_FALSE(effect->IsDead());
    RunTo(100);
    EXPECT_EQ(widget->GetColor(), Color(0, 0, 0, 0));
    EXPECT_TRUE(effect->IsDead());
}

TEST_F(EffectTest, ColorChangeClampsOnTheWayAndSetsAnOutOfRangeTargetExactly)
{
    widget->SetColor(Color(100, 100, 100, 100));
    // Halfway from 100: -300 gives -100, which clamps to 0; 600 gives 350, which clamps to 255.
    // The extreme channels clamp the same way. At the end the target is stored exactly, unclamped.
    const Color target(-300, 600, INT32_MIN, INT32_MAX);
    boost::intrusive_ptr<CColorChangeEffect> effect(new CColorChangeEffect(target, 100, 0, nullptr));
    widget->AddEffect(effect);
    RunTo(50);
    EXPECT_EQ(widget->GetColor(), Color(0, 255, 0, 255));
    RunTo(100);
    EXPECT_EQ(widget->GetColor(), target);
}

TEST_F(EffectTest, DurationZeroSetsTheTargetAtTheFirstUpdateAfterTheDelay)
{
    struct Case {
        float delay;
        float before;  // a time before the delay has passed (-1: none)
        float after;
    };
    // With delay 0 there is no earlier time to check; with delay 200 the check at 150 must still
    // see the start values.
    const Case cases[] = {{0, -1, 0}, {200, 150, 200}};
    for (const Case& c : cases) {
        // A fresh widget per case, with times measured from base, so the first case cannot affect
        // the second.
        widget = new gui::CWidget(L"w", 0, 0);
        const float base = Now();
        boost::intrusive_ptr<CPositionChangeEffect> move(
            new CPositionChangeEffect(misc::Vector<float>(30, 40), 0, c.delay, nullptr));
        boost::intrusive_ptr<CColorChangeEffect> fade(new CColorChangeEffect(Color(1, 2, 3, 4), 0, c.delay, nullptr));
        widget->AddEffect(move);
        widget->AddEffect(fade);
        if (c.before >= 0) {
            RunTo(base + c.before);
            EXPECT_EQ(widget->GetOffset(), misc::Vector<float>(0, 0)) << c.delay;
            EXPECT_EQ(widget->GetColor(), Color()) << c.delay;
            EXPECT_FALSE(move->IsDead() || fade->IsDead()) << c.delay;
        }
        RunTo(base + c.after);
        // The extra Update is the first update after the delay has passed. That is where a zero
        // duration sets the target.
        widget->Update();
        EXPECT_EQ(widget->GetOffset(), misc::Vector<float>(30, 40)) << c.delay;
        EXPECT_EQ(widget->GetColor(), Color(1, 2, 3, 4)) << c.delay;
        EXPECT_TRUE(move->IsDead() && fade->IsDead()) << c.delay;
    }
}

TEST_F(EffectTest, SetDeadStopsAnEffectWhereItIs)
{
    boost::intrusive_ptr<CPositionChangeEffect> move(
        new CPositionChangeEffect(misc::Vector<float>(100, 0), 100, 0, nullptr));
    boost::intrusive_ptr<CColorChangeEffect> fade(new CColorChangeEffect(Color(0, 0, 0, 0), 100, 0, nullptr));
    widget->AddEffect(move);
    widget->AddEffect(fade);
    RunTo(40);
    // At 40 ms of 100, x is 40 and each channel is 255 - 255 * 0.4 = 153. SetDead keeps these
    // values, and the later updates drop both effects.
    move->SetDead(true);
    fade->SetDead(true);
    RunTo(200);
    EXPECT_EQ(widget->GetOffset(), misc::Vector<float>(40, 0));
    EXPECT_EQ(widget->GetColor(), Color(153, 153, 153, 153));
    EXPECT_TRUE(widget->GetEffects().empty());
}

TEST_F(EffectTest, APausedParentTimerHoldsTheEffectAndItsSpeedScalesIt)
{
    core::CTimer* parent = Timers().AttachTimer(L"", nullptr);
    widget->AddEffect(new CPositionChangeEffect(misc::Vector<float>(100, 0), 1000, 0, parent));
    RunTo(100);
    // 100 ms of a 1000 ms move to 100 gives 10.
    EXPECT_EQ(widget->GetOffset().X, 10.0f);
    parent->Pause(true);
    // 500 ms pass while the parent is paused, and the effect makes no progress.
    RunTo(600);
    EXPECT_EQ(widget->GetOffset().X, 10.0f);
    parent->Pause(false);
    // At speed 2, the next 100 ms of clock count as 200 for the effect, so x reaches 300 / 1000 of
    // 100 = 30.
    parent->SetK(2);
    RunTo(700);
    EXPECT_EQ(widget->GetOffset().X, 30.0f);
    // The effects are taken off before the parent timer is destroyed, which ends the test's use of
    // that timer.
    widget->RemoveAllEffects();
    parent->Destroy();
}

TEST_F(EffectTest, InitWidgetTwiceAddsTheTimersTimeTwice)
{
    boost::intrusive_ptr<CPositionChangeEffect> effect(
        new CPositionChangeEffect(misc::Vector<float>(100, 0), 200, 0, nullptr));
    RunTo(300);  // the effect's timer runs from its construction on
    effect->InitWidget(*widget);
    effect->InitWidget(*widget);  // starts at 600 of its own time
    widget->AddEffect(effect);    // and now at 900
    // The effect's own time equals the test time here. It starts at 900, so at 850 it has not
    // begun.
    RunTo(850);
    EXPECT_EQ(widget->GetOffset().X, 0.0f);
    RunTo(1000);
    // 100 ms into a 200 ms move to 100 gives 50.
    EXPECT_EQ(widget->GetOffset().X, 50.0f);
}

TEST_F(EffectTest, AnEffectsTimerGoesWithTheEffect)
{
    core::CTimer* parent = Timers().AttachTimer(L"", nullptr);
    parent->SetOwned(false);  // so only a timer below it counts as owned
    EffectPtr effect(new CPositionChangeEffect(misc::Vector<float>(1, 1), 10, 0, parent));
    // The effect's timer is created below parent and is owned, so it counts while the effect
    // lives.
    EXPECT_TRUE(Timers().IsOwnedWithin(parent));
    effect.reset();
    // Dropping the last reference to the effect removes its timer as well.
    EXPECT_FALSE(Timers().IsOwnedWithin(parent));
    parent->Destroy();
}

TEST_F(EffectTest, AnEffectOutlivingItsTimerLeavesTheTimerTreeAlone)
{
    core::CTimer* parent = Timers().AttachTimer(L"", nullptr);
    EffectPtr move(new CPositionChangeEffect(misc::Vector<float>(1, 1), 10, 0, parent));
    EffectPtr fade(new CColorChangeEffect(Color(1, 1, 1, 1), 10, 0, parent));
    parent->Destroy();  // takes the effects' timers with it
    move.reset();
    fade.reset();
    core::CTimer* other = Timers().AttachTimer(L"other", nullptr);
    // The tree still takes a new timer and finds it by name, after the effects whose timers were
    // destroyed have been released.
    EXPECT_EQ(Timers().GetTimer(L"other"), other);
}

// Native code may remove the parent of an effect's timer while the effect
// runs: the effect's time stands still at 0 from then on.
TEST_F(EffectTest, AnEffectWhoseTimerWentWithItsParentStandsStill)
{
    core::CTimer* parent = Timers().AttachTimer(L"", nullptr);
    widget->AddEffect(new CPositionChangeEffect(misc::Vector<float>(100, 0), 1000, 0, parent));
    widget->AddEffect(new CColorChangeEffect(Color(0, 0, 0, 0), 1000, 0, parent));
    RunTo(500);
    // Halfway through 1000 ms gives 50.
    EXPECT_EQ(widget->GetOffset().X, 50.0f);
    Timers().RemoveTimer(parent);
    RunTo(900);
    // With the effect's time stuck at 0, the offset is back at its start. The effects stay in the
    // list, not dead.
    EXPECT_EQ(widget->GetOffset().X, 0.0f);
    EXPECT_EQ(widget->GetEffects().size(), 2u);
}

TEST_F(EffectTest, AHookMayAddAnEffectWhichStartsAtTheNextUpdate)
{
    std::vector<std::wstring> log;
    boost::intrusive_ptr<ProbeEffect> first(new ProbeEffect(L"a", log));
    first->onUpdate = [&log](CBaseWidget& w) {
        // The list holds exactly two effects only during the first pass, so "b" is added just
        // once.
        if (w.GetEffects().size() == 2) w.AddEffect(new ProbeEffect(L"b", log));
    };
    widget->AddEffect(first);
    widget->AddEffect(new ProbeEffect(L"c", log));
    widget->Update();
    // "b" is initialised as soon as the hook adds it, but it is first updated at the next Update,
    // after "a" and "c".
    EXPECT_EQ(log, (std::vector<std::wstring>{L"a:init", L"c:init", L"a:update", L"b:init", L"c:update"}));
    log.clear();
    widget->Update();
    EXPECT_EQ(log, (std::vector<std::wstring>{L"a:update", L"c:update", L"b:update"}));
}

TEST_F(EffectTest, AHookMayClearTheListAndTheEffectsTakenOffAreNotCalledAgain)
{
    std::vector<std::wstring> log;
    bool firstAlive = false, secondAlive = false;
    {
        boost::intrusive_ptr<ProbeEffect> first(new ProbeEffect(L"a", log, &firstAlive));
        // Emptying the list mid-pass means "b" gets no update. Since the test's own references
        // ended with the block, both probes are destroyed.
        first->onUpdate = [](CBaseWidget& w) { w.RemoveAllEffects(); };
        widget->AddEffect(first);
        widget->AddEffect(new ProbeEffect(L"b", log, &secondAlive));
    }
    widget->Update();
    EXPECT_EQ(log, (std::vector<std::wstring>{L"a:init", L"b:init", L"a:update"}));
    EXPECT_TRUE(widget->GetEffects().empty());
    EXPECT_FALSE(firstAlive);
    EXPECT_FALSE(secondAlive);
}

TEST_F(EffectTest, AnEffectEndedByAnEarlierHookIsNotUpdatedAgain)
{
    std::vector<std::wstring> log;
    boost::intrusive_ptr<ProbeEffect> first(new ProbeEffect(L"a", log));
    boost::intrusive_ptr<ProbeEffect> second(new ProbeEffect(L"b", log));
    // The hook marks "b" dead before its turn, so "b" is skipped in this pass and gone after the
    // next Update.
    first->onUpdate = [second](CBaseWidget&) { second->SetDead(true); };
    widget->AddEffect(first);
    widget->AddEffect(second);
    widget->Update();
    EXPECT_EQ(log, (std::vector<std::wstring>{L"a:init", L"b:init", L"a:update"}));
    widget->Update();
    EXPECT_EQ(widget->GetEffects(), (std::vector<EffectPtr>{first}));
}

TEST_F(EffectTest, EffectsAreUpdatedBeforeTheChildrenAndDrawnAroundTheWidget)
{
    std::vector<std::wstring> log;
    boost::intrusive_ptr<DrawProbe> drawn(new DrawProbe(log));
    drawn->SetOffset(7.9f, 3);
    widget->AddWidget(drawn);
    boost::intrusive_ptr<ProbeEffect> outer(new ProbeEffect(L"outer", log));
    widget->AddEffect(outer);
    drawn->AddEffect(new ProbeEffect(L"a", log));
    drawn->AddEffect(new ProbeEffect(L"b", log));
    log.clear();
    widget->Update();
    // The parent's effects update before its children's effects.
    EXPECT_EQ(log, (std::vector<std::wstring>{L"outer:update", L"a:update", L"b:update"}));

    log.clear();
    graphics::CRenderer renderer(nullptr);
    widget->Draw(renderer);
    // The parent's hooks wrap the child. The child's after hooks run in the same order as its
    // before hooks, not reversed.
    EXPECT_EQ(log, (std::vector<std::wstring>{L"outer:before(0,0)", L"a:before(7,3)", L"b:before(7,3)", L"draw",
                                              L"a:after", L"b:after", L"outer:after"}));
}

TEST_F(EffectTest, DrawHooksSkipEffectsTakenOffMidPassAndPairBeforeWithAfter)
{
    std::vector<std::wstring> log;
    boost::intrusive_ptr<DrawProbe> drawn(new DrawProbe(log));
    boost::intrusive_ptr<ProbeEffect> first(new ProbeEffect(L"a", log));
    // Within a's before hook, the list is emptied and "late" is added. "late" is only initialised,
    // "b" gets no hooks, and "a" still gets its after hook because its before hook ran.
    first->onDraw = [&log](CBaseWidget& w) {
        w.RemoveAllEffects();
        w.AddEffect(new ProbeEffect(L"late", log));
    };
    drawn->AddEffect(first);
    drawn->AddEffect(new ProbeEffect(L"b", log));
    first.reset();
    log.clear();
    graphics::CRenderer renderer(nullptr);
    drawn->Draw(renderer);
    EXPECT_EQ(log, (std::vector<std::wstring>{L"a:before(0,0)", L"late:init", L"draw", L"a:after"}));
    // Only "late" remains in the list after the pass.
    ASSERT_EQ(drawn->GetEffects().size(), 1u);
}

TEST_F(EffectTest, ANullEffectIsIgnored)
{
    // Nothing is added for a null effect, and the later Update runs on the empty list.
    widget->AddEffect(nullptr);
    EXPECT_TRUE(widget->GetEffects().empty());
    widget->Update();
}

namespace {

// kind records which maker built the effect.
struct NamedEffect : CEffect {
    explicit NamedEffect(int kind) : kind(kind) {}
    int kind;
};

CEffect* MakeFirst()
{
    return new NamedEffect(1);
}
CEffect* MakeSecond()
{
    return new NamedEffect(2);
}

}  // namespace

TEST(EffectFactory, CreatesByWideNameAndKeepsTheFirstRegistration)
{
    gui::EffectFactory& factory = gui::EffectFactory::Instance();
    // The name contains non-ASCII wide characters.
    const std::wstring name = L"test_\u0436\u0430\u0440_effect";
    EXPECT_TRUE(factory.Register(name, &MakeFirst));
    // A second registration under the same name is refused, and the first maker stays.
    EXPECT_FALSE(factory.Register(name, &MakeSecond));
    const EffectPtr made = factory.Create(name);
    ASSERT_TRUE(made);
    ASSERT_TRUE(dynamic_cast<NamedEffect*>(made.get()));
    EXPECT_EQ(static_cast<NamedEffect&>(*made).kind, 1);
    // Each Create builds a new effect.
    EXPECT_NE(factory.Create(name), made);  // a new effect each time
}

TEST(EffectFactory, RefusesAnUnknownNameWithItsError)
{
    gui::EffectFactory& factory = gui::EffectFactory::Instance();
    factory.Register(L"test_known_effect", &MakeFirst);
    // Matching is exact: an empty name, an unregistered name, a different case and a trailing
    // space all throw UnknownName.
    const std::wstring unknown[] = {L"", L"test_unknown_effect", L"TEST_KNOWN_EFFECT", L"test_known_effect "};
    for (size_t i = 0; i < std::size(unknown); ++i)
        EXPECT_THROW(factory.Create(unknown[i]), gui::EffectFactory::UnknownName) << i;
    try {
        factory.Create(L"test_unknown_effect");
    } catch (const std::exception& error) {
        // The message carried by UnknownName.
        EXPECT_STREQ(error.what(), "Unknown Type");
    }
}
