// Loading area, unloading area, store exit and the coin flight on small
// scenes built in code: the edge cases the level does not reach.
#include "cargo/cargo.h"
#include "cargo/cargo_point.h"
#include "cargo/loading_area.h"
#include "cargo/star_coin_manager.h"
#include "cargo/store_exit.h"
#include "cargo/unloading_area.h"
#include "core/path_follower.h"
#include "core/player_controller.h"
#include "core/score_manager.h"
#include "core/sound_manager.h"
#include "platform/audio/audio_system.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/ui/ui_components.h"
#include "support/game_fixture.h"
#include "support/run_for.h"
#include "support/truck_scene.h"

namespace haul::testing {
using S = PlayerController::PlayerState;
namespace {

// Builds a small scene with sounds, a score and a truck waiting at z -50, and lets each test put
// one area or object in its way. A test first runs a few frames with the truck outside, so that
// the components have started, then sets the truck's position to enter or leave and runs on to see
// the effect. Driving is not simulated by the tests: entering is a jump between two frames. Sound
// checks share one queue, which sounds() empties, so the order of those calls matters.
class CargoScene : public ::testing::Test {
 protected:
  void SetUp() override {
    registerGameComponents();
    engine.setActiveScene(std::make_unique<Scene>(engine, "cargo", 1));
    Scene& s = scene();
    // Each clip field gets its own name as text, which lets sounds() tell the clips apart.
    SoundManager& sm = s.createObject("sound").addComponent<SoundManager>();
    sm.audio5 = "audio5";
    sm.audio6 = "audio6";
    sm.audio7 = "audio7";
    s.createObject("score").addComponent<ScoreManager>();
    TruckScene t =
        TruckSceneBuilder(s).at({0, 0, -50}).withFollower().withStack().withBalance({0, 0, 0}, false).build();
    truck = t.truck;
    player = t.player;
    follower = t.follower;
    stack = t.stack;
    balance = t.balance;
  }
  Scene& scene() { return *engine.activeScene(); }
  SceneObject& area(float z, float length) {
    SceneObject& a = scene().createObject("area");
    a.node().setPosition({0, 0, z});
    BoxShape& b = a.addComponent<BoxShape>();
    b.size = {6, 4, length};
    b.isTrigger = true;
    return a;
  }
  SceneObject& box(SceneObject& parent) {
    SceneObject& b = scene().createObject("box");
    b.node().setParent(&parent.node(), false);
    b.addComponent<Cargo>();
    return b;
  }
  void moveTruck(float z) { truck->node().setPosition({0, 0, z}); }
  void run(double seconds) { runFor(engine, seconds); }
  // Draining takes out the other clips too, so a second call counts only what was played since the
  // first. Tests also call it just to start from an empty queue.
  int sounds(const char* clip) {
    int n = 0;
    for (auto& e : engine.audio().drain()) n += e.clip == clip;
    return n;
  }
  // Declared before the engine, which is built with it; members are destroyed in reverse order, so
  // the store is still there when the engine goes.
  Store store;
  Engine engine{EngineConfig{}, store};
  SceneObject* truck = nullptr;
  SceneObject* stack = nullptr;
  SceneObject* balance = nullptr;
  PlayerController* player = nullptr;
  PathFollower* follower = nullptr;
};

TEST_F(CargoScene, AnEmptyPileReleasesTheTruckAtOnceWithoutSound) {
  SceneObject& a = area(0, 10);
  // Has no children, so there is nothing to wait for once the truck is in the area.
  SceneObject& pile = scene().createObject("pile");
  LoadingArea& la = a.addComponent<LoadingArea>();
  la.Cargos = &pile;
  la.cargoPoint = stack;
  la.StackBalance = balance;
  run(0.1);
  moveTruck(0);
  run(0.1);
  EXPECT_EQ(player->playerstate, S::Playing);
  EXPECT_EQ(sounds("audio5"), 0);
  // The balance stays kinematic while the truck stands in the area; only leaving it, below, hands
  // the stack to physics.
  EXPECT_TRUE(balance->getComponent<PhysicsBody>()->isKinematic);
  moveTruck(50);
  run(0.1);
  EXPECT_FALSE(balance->getComponent<PhysicsBody>()->isKinematic) << "leaving frees the stack balance";
}

TEST_F(CargoScene, APileLargerThan96IsTaggedButNothingMoves) {
  SceneObject& a = area(0, 10);
  SceneObject& pile = scene().createObject("pile");
  // Two more than the 96 that can be loaded.
  for (int i = 0; i < 98; ++i) box(pile);
  LoadingArea& la = a.addComponent<LoadingArea>();
  la.Cargos = &pile;
  la.cargoPoint = stack;
  la.StackBalance = balance;
  run(0.05);
  moveTruck(0);
  run(1.0);
  EXPECT_EQ(pile.node().childCount(), 98);
  // The loading sound repeats during the second even though the pile keeps all its boxes.
  EXPECT_GE(sounds("audio5"), 9);
  // Index 97 is the last of the 98 boxes, so tagging reached the end of the pile.
  EXPECT_TRUE(pile.node().child(97)->object().compareTag("CargoOnTruck"));
  // The truck is not released either, in contrast to the empty pile.
  EXPECT_NE(player->playerstate, S::Playing);
}

TEST_F(CargoScene, UnloadingNeedsTwoChildrenAndLeavesTheLastBoxOfABoxOnlyStack) {
  SceneObject& a = area(0, 10);
  SceneObject& storeStack = scene().createObject("storeStack");
  storeStack.addComponent<StoreCargos>();
  UnLoadingArea& ua = a.addComponent<UnLoadingArea>();
  ua.Cargos = stack;
  ua.cargoPoint = &storeStack;
  for (int i = 0; i < 3; ++i) box(*stack);
  // Set by hand, as there is no loading area in this test to start the run.
  player->playerstate = S::Playing;
  run(0.05);
  moveTruck(0);
  run(1.5);
  EXPECT_EQ(stack->node().childCount(), 1) << "the last box stays: unloading needs two children";
  EXPECT_EQ(storeStack.node().childCount(), 2);
  // Two boxes delivered at 10 each.
  EXPECT_EQ(ScoreManager::intance->score, 20);
  EXPECT_EQ(player->playerstate, S::Prepare) << "held while boxes remained";
  // Puts the truck back into motion inside the area: with one child left, a further second must
  // not hold it again.
  player->playerstate = S::Playing;
  run(1.0);
  EXPECT_EQ(player->playerstate, S::Playing) << "no more stops once one child is left";
}

// A box riding on the truck is no shape of the physics world (nothing on the
// road reacts to it, and the truck would carry 96 trigger boxes through every
// step); it is one again once it stands on the store stack.
TEST_F(CargoScene, BoxesRideOnTheTruckWithoutAShapeAndGetItBackOnTheStoreStack) {
  SceneObject& loading = area(0, 10);
  SceneObject& pile = scene().createObject("pile");
  // Beside the road, so that the boxes are away from the truck's path.
  pile.node().setPosition({8, 0, 0});
  std::vector<SceneObject*> boxes;
  for (int i = 0; i < 6; ++i) {
    // The box() helper adds no shape, so this test gives each box one to follow it in and out of
    // the physics world.
    SceneObject& b = box(pile);
    BoxShape& shape = b.addComponent<BoxShape>();
    shape.isTrigger = true;
    boxes.push_back(&b);
  }
  LoadingArea& la = loading.addComponent<LoadingArea>();
  la.Cargos = &pile;
  la.cargoPoint = stack;
  la.StackBalance = balance;
  run(0.05);
  for (SceneObject* b : boxes) ASSERT_TRUE(b->getComponent<BoxShape>()->inPhysicsWorld()) << "in the pile";
  moveTruck(0);
  run(1.0);
  ASSERT_EQ(pile.node().childCount(), 0);
  for (SceneObject* b : boxes) {
    ASSERT_EQ(b->node().parent(), &stack->node());
    const BoxShape* shape = b->getComponent<BoxShape>();
    EXPECT_FALSE(shape->inPhysicsWorld()) << b->name() << " rides on the truck";
    // The shape leaves the physics world but keeps its trigger flag.
    EXPECT_TRUE(shape->isTrigger) << "a spill still finds the trigger it turns solid";
  }

  // Far enough along the road that the truck has left the loading area when it arrives here.
  SceneObject& unloading = area(100, 10);
  SceneObject& storeStack = scene().createObject("storeStack");
  storeStack.node().setPosition({8, 0, 100});
  storeStack.addComponent<StoreCargos>();
  UnLoadingArea& ua = unloading.addComponent<UnLoadingArea>();
  ua.Cargos = stack;
  ua.cargoPoint = &storeStack;
  player->playerstate = S::Playing;
  run(0.05);
  moveTruck(100);
  run(1.5);
  ASSERT_EQ(storeStack.node().childCount(), 5) << "the last box stays: unloading needs two children";
  for (SceneObject* b : boxes) {
    // Where a box ended up decides what is expected: the five on the store stack have their shape
    // back, the sixth still rides without one.
    const bool stored = b->node().parent() == &storeStack.node();
    EXPECT_EQ(b->getComponent<BoxShape>()->inPhysicsWorld(), stored) << b->name();
  }
}

TEST_F(CargoScene, StoreExitClearsTheCountAndPlaysTheFountainOncePerSecond) {
  SceneObject& a = area(0, 2);
  SceneObject& fountain = scene().createObject("fountain");
  // Starts switched off, so that finding it active later proves the exit turned it on.
  fountain.setActive(false);
  StoreExit& exit = a.addComponent<StoreExit>();
  exit.cargosPoint = stack;
  exit.moneyFountain = &fountain;
  // Any count other than zero would do; it only has to be seen to drop to 0.
  stack->getComponent<CargoPoint>()->itemHoldingNo = 37;
  run(0.05);
  sounds("audio7");
  moveTruck(0);
  run(0.1);
  EXPECT_EQ(stack->getComponent<CargoPoint>()->itemHoldingNo, 0);
  EXPECT_TRUE(fountain.activeSelf());
  // Leaves and comes back about 0.2 s after the first entry, well inside the second in which the
  // sound is locked.
  moveTruck(50);
  run(0.1);
  moveTruck(0);
  run(0.1);
  EXPECT_EQ(sounds("audio7"), 1) << "two entries within a second play once";
  // The lock is kept in the store: 1 from the first entry, and 0 again about a second later.
  EXPECT_EQ(store.getInt("moneyFSound"), 1);
  run(1.0);
  EXPECT_EQ(store.getInt("moneyFSound"), 0);
}

TEST_F(CargoScene, ALeftOverSoundLockSilencesOneEntryAndClearsASecondLater) {
  // The state a session would leave if it ended while the lock was held, since the lock is a store
  // value.
  store.setInt("moneyFSound", 1);
  SceneObject& a = area(0, 2);
  // The fountain is left unset, so the entry also has to work without one.
  a.addComponent<StoreExit>().cargosPoint = stack;
  run(0.05);
  sounds("audio7");
  moveTruck(0);
  run(0.1);
  EXPECT_EQ(sounds("audio7"), 0);
  run(1.0);
  // The entry played nothing but still started the timer that frees the lock, so a later entry can
  // sound again.
  EXPECT_EQ(store.getInt("moneyFSound"), 0);
}

TEST_F(CargoScene, ABoxOnTheGroundCountsOffOneCargoAndGoes) {
  SceneObject& ground = scene().createObject("ground");
  ground.setTag("Ground");
  ground.node().setPosition({0, -1, 0});
  ground.addComponent<BoxShape>().size = {20, 1, 20};
  SceneObject& b = scene().createObject("fallen");
  b.node().setPosition({0, 2, 0});
  b.addComponent<BoxShape>().size = {0.5f, 0.5f, 0.5f};
  b.addComponent<PhysicsBody>();
  b.addComponent<Cargo>();
  // A handle turns false once its object is destroyed, where a plain pointer would dangle.
  Handle<SceneObject> h = &b;
  run(0.1);
  // Read while the box is still in the air, so the check is on the change and not on the starting
  // count.
  int before = player->cargoCount;
  run(2.0);
  EXPECT_FALSE(h);
  EXPECT_EQ(player->cargoCount, before - 1);
}

TEST_F(CargoScene, ACoinFlightLastsHalfASecondToTheFirstFrameDestination) {
  SceneObject& canvas = scene().createObject("canvas");
  canvas.addComponent<Canvas>();
  SceneObject& icon = scene().createObject("icon");
  icon.node().setParent(&canvas.node(), false);
  icon.node().setLocalPosition({900, 1800, 0});
  // The template lives among the asset templates and not in the active scene, so the search by
  // name at the end can find only flying coins.
  SceneObject& coinTemplate = engine.assets().templates().createObject("coin");
  coinTemplate.addComponent<RectNode>();
  StarCoinManager& m = scene().createObject("coins").addComponent<StarCoinManager>();
  m.target = &icon;
  m.CoinPrefab = &coinTemplate;
  m.m_parent = &canvas;
  // The first frame fixes the destination at the icon's place, (900, 1800).
  run(0.05);
  icon.node().setLocalPosition({100, 100, 0});  // moved after the first frame: coins keep the old target
  bool arrived = false;
  // A flight with no way to go takes as long as any other: duration is fixed and does not depend
  // on distance.
  m.StartCoinMove({900, 1800, 5}, [&] { arrived = true; });  // already at the target
  // A flight without a callback is allowed and still counts as arrived.
  m.StartCoinMove({10, 10, 0}, nullptr);
  // 0.45 s is just short of the half second, and the further 0.1 s below passes it.
  run(0.45);
  EXPECT_FALSE(arrived);
  EXPECT_EQ(m.flightsArrived(), 0);
  run(0.1);
  EXPECT_TRUE(arrived);
  EXPECT_EQ(m.flightsArrived(), 2);
  EXPECT_EQ(m.destination(), Vec3(900, 1800, 0));
  // One more frame, so that the removal of arrived coins has taken effect before the search.
  engine.frame(1.0f / 60);
  EXPECT_EQ(scene().findByName("coin"), nullptr) << "coins are removed when they arrive";
}

}  // namespace
}  // namespace haul::testing
