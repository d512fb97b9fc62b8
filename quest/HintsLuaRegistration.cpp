/*
 * Declares the hint reader and the hint generator to the quillet script binding, along with the
 * pair and vector types that the reader's query methods fill. Each class gets a factory taking raw
 * pointers, so scripts build the objects directly from a level and its widgets. The reader's
 * action constants are exposed as plain ints, which scripts use to index the lists that
 * GetObjectActions fills.
 */
#include "quest/HintsLuaRegistration.h"

#include "quest/Cursor.h"
#include "quest/Level.h"
#include "quest/LevelHints.h"
#include "quest/LevelHintsGenerator.h"
#include "quest/ObjectsBox.h"
#include "quest/SceneWidget.h"
#include "script/ContainerDeclarations.h"
#include "script/PairDeclaration.h"
#include "script/Quillet.h"

namespace hobe {

void DeclareHintClassesForLua(quillet::Namespace& hobe)
{
    using H = CLevelHints;
    // The pair and its vector types are declared ahead of the reader whose methods take them.
    hobe.AddClass(quillet::DeclarePair<H::ObjectPair>("ObjectPairT"));
    hobe.Merge(quillet::DeclareVector<H::ObjectPairs>("ObjectPairsT"));
    hobe.Merge(quillet::DeclareVector<H::ObjectsActions>("ObjectsActionsT"));
    hobe.Merge(quillet::DeclareVector<H::Objects>("ObjectsT"));

    hobe.AddClass(quillet::Class<H>("CLevelHints")
                      .Factory(+[](CLevel* level, CObjectsBox* box, CSceneWidget* sceneWidget) {
                          return new H(level, box, sceneWidget);
                      })
                      .Constant("ActionCanApply", int(H::ActionCanApply))
                      .Constant("ActionMinigame", int(H::ActionMinigame))
                      .Constant("ActionMiniscene", int(H::ActionMiniscene))
                      .Constant("ActionCompleteLevel", int(H::ActionCompleteLevel))
                      .Constant("ActionTaken", int(H::ActionTaken))
                      .Method("GetHintObject", &H::GetHintObject)
                      .Method("GetPossibleTakeObjects", &H::GetPossibleTakeObjects)
                      .Method("GetObjectActions", &H::GetObjectActions));

    using G = CLevelHintsGenerator;
    hobe.AddClass(quillet::Class<G>("CLevelHintsGenerator")
                      .Factory(+[](CLevel* level, CCursor* cursor, CObjectsBox* box, CSceneWidget* sceneWidget) {
                          return new G(level, cursor, box, sceneWidget);
                      })
                      .Method("Generate", &G::Generate)
                      .Method("SceneOpened", &G::SceneOpened)
                      .Method("LevelComplete", &G::LevelComplete)
                      .Method("Minigame", &G::Minigame)
                      .Method("ObjectTaken", &G::ObjectTaken)
                      .Method("IsSceneOpened", &G::IsSceneOpened)
                      .Method("GetStatesCount", &G::GetStatesCount));
}

}  // namespace hobe
