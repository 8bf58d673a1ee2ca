// Crosswalks: arming, the timed slot starts and their shared walk flags,
// walking, the far side, the exit reset and a pedestrian being struck.
#include <array>
#include <cmath>
#include <map>

#include "effects/ragdoll.h"
#include "hazards/cross_walk.h"
#include "hazards/cross_walk2.h"
#include "hazards/cross_walk_col.h"
#include "hazards/cross_walk_end.h"
#include "hazards/cross_walk_exit.h"
#include "hazards/hazard_fixture.h"
#include "hazards/human.h"
#include "platform/animation/animator.h"
#include "platform/frame/engine.h"
#include "platform/routine/routine.h"

namespace haul {
namespace testing {
namespace {

// How a crosswalk starts its slots, kept as the plain form: four timed
// routines on every armed frame, each running its slot once its delay is
// over. CrossWalkBase must do exactly what this does.
class TimedSlotsCrossWalk : public Component {
  HAUL_COMPONENT(TimedSlotsCrossWalk)
 public:
  // The index is the slot number; startSlot() copes with a list shorter than four and with handles
  // that no longer resolve.
  std::vector<Handle<SceneObject>> Humans;
  Handle<SceneObject> crossWalkCol;
  // These must differ from the keys of any crosswalk in the same scene. A shared key would let one
  // form claim the flag and keep the other's pedestrian from walking.
  std::array<std::string, 4> keys;

  void start() override {
    // A flag left at 1 by an earlier run would make startSlot() skip isAction, so the pedestrian
    // would only animate in place.
    for (const std::string& k : keys) store().setInt(k, 0);
  }
  void update() override {
    SceneObject* col = crossWalkCol.get();
    CrossWalkCol* arming = col ? col->getComponent<CrossWalkCol>() : nullptr;
    // The check runs again on every frame, so starts are added for as long as isAct stays true. A
    // missing trigger object or a missing CrossWalkCol counts as not armed.
    if (!arming || !arming->isAct) return;
    // Each armed frame adds four more routines, not just the first one. At 60 frames a second the
    // slot that waits 1.8 s has about 108 of them waiting at once.
    for (int slot = 0; slot < 4; ++slot) startRoutine(startSlot(slot));
  }
  Routine startSlot(int slot) {
    const auto i = static_cast<size_t>(slot);
    co_await WaitSeconds{CrossWalkBase::kSlotDelays[i]};
    // The pedestrian is looked up after the wait, so the state at the end of the delay counts. An
    // empty slot ends here, before its flag is claimed.
    SceneObject* person = i < Humans.size() ? Humans[i].get() : nullptr;
    if (!person) co_return;
    // This comes before the flag check and runs for each start that comes due, so a pedestrian
    // whose flag is already taken still gets the walk animation.
    if (Animator* anim = person->getComponentInChildren<Animator>()) anim->setBool("isWalk", true);
    // The flag lets one start through: the first to come due finds 0 and writes 1, and later ones
    // change only the animation. Once something sets the flag back to 0, the next start due sets
    // the pedestrian walking again.
    if (store().getInt(keys[i]) == 0) {
      if (Human* h = person->getComponent<Human>()) h->isAction = true;
      store().setInt(keys[i], 1);
    }
  }
};

}  // namespace
}  // namespace testing

// No fields are described, because the test fills the members in code and does not load this type
// from a scene file.
HAUL_REGISTER_COMPONENT(testing::TimedSlotsCrossWalk)
void testing::TimedSlotsCrossWalk::describe(TypeBuilder<TimedSlotsCrossWalk>&) {}

namespace testing {
namespace {

// Plain pointers into the active scene, which owns the objects. They are of no use once SetUp()
// has put another scene in its place.
struct Pedestrian {
  SceneObject* obj = nullptr;
  Human* human = nullptr;
  Animator* anim = nullptr;
  PhysicsBody* body = nullptr;
  PhysicsBody* limb = nullptr;  // a ragdoll body under the rig
  BoxShape* limbShape = nullptr;
};

// Adds a log of store writes to the hazard scene, so that tests can check when and how often a
// flag was written and not only its final value.
class HazardCrosswalk : public HazardScene {
 protected:
  void SetUp() override {
    HazardScene::SetUp();
    // One test calls SetUp() again for its second case, and the writes of the first case must not
    // be counted there.
    writes.clear();
    store.onChange = [this](const std::string& key, const StoreValue& v) {
      // Only the integer member of the value is kept, which is enough for flags of 0 and 1.
      writes.push_back({engine.time(), key, v.i});
    };
  }

  // A pedestrian as levels build one: tagged "Human", kinematic body,
  // trigger box, animator, and a rig child with a Ragdoll over one limb.
  Pedestrian pedestrian(Node& parent, Vec3 local, const std::string& name) {
    Pedestrian p;
    p.obj = &scene().createObject(name);
    p.obj->setTag("Human");
    p.obj->node().setParent(&parent, false);
    // Set after parenting, so the offset counts from the street and turns with it.
    p.obj->node().setLocalPosition(local);
    p.human = &p.obj->addComponent<Human>();
    p.body = &p.obj->addComponent<PhysicsBody>();
    p.body->setKinematic(true);
    BoxShape& t = p.obj->addComponent<BoxShape>();
    t.size = {0.6f, 2, 0.6f};
    t.isTrigger = true;
    // The root's animator is the one the tests read isWalk from; the rig below carries another of
    // its own.
    p.anim = &p.obj->addComponent<Animator>();
    SceneObject& rig = scene().createObject(name + "/rig");
    rig.node().setParent(&p.obj->node(), false);
    rig.addComponent<Animator>();
    rig.addComponent<Ragdoll>();
    SceneObject& limb = scene().createObject(name + "/limb");
    limb.node().setParent(&rig.node(), false);
    limb.node().setLocalPosition({0, 1, 0});
    // Not made kinematic here. The strike test expects it to be kinematic after the first frame,
    // which is then the Ragdoll's doing.
    p.limb = &limb.addComponent<PhysicsBody>();
    p.limbShape = &limb.addComponent<BoxShape>();
    p.limbShape->size = {0.3f, 0.3f, 0.3f};
    return p;
  }

  // A crosswalk of the given kind with its arming trigger at z and four
  // pedestrians under a street node at x = 6, 1.5 apart along the street's Z.
  CrossWalkBase& crosswalk(const ComponentType& kind, float z, std::array<Pedestrian, 4>& people,
                           Quat streetRotation = Quat::identity()) {
    SceneObject& col = trigger("col", {0, 0, z});
    col.addComponent<CrossWalkCol>();
    SceneObject& street = scene().createObject("street");
    street.node().setPosition({6, 0, z + 10});
    street.node().setRotation(streetRotation);
    // The component is created from a runtime type and the cast is unchecked, so kind must be a
    // type derived from CrossWalkBase.
    auto& walk = static_cast<CrossWalkBase&>(scene().createObject("crosswalk").addComponent(kind));
    walk.crossWalkCol = &col;
    for (int i = 0; i < 4; ++i) {
      // Slot i stands at 1.5 * i along the street, so slot 3 is at 4.5. All begin at local x = 0,
      // which lets tests read the distance walked straight from the local x.
      people[static_cast<size_t>(i)] =
          pedestrian(street.node(), {0, 0, 1.5f * static_cast<float>(i)}, "p" + std::to_string(i));
      walk.Humans.push_back(people[static_cast<size_t>(i)].obj);
    }
    return walk;
  }

  // Steps frames until the arming trigger at z has been entered; the time of that frame.
  double armAt(float z) {
    // The truck is placed in the trigger in one jump, and the frame that follows notices the
    // entry. The returned time is the zero point for the slot delays.
    moveTruck({0, 0, z});
    frame();
    return engine.time();
  }

  // Writes of `value` to `key` from game time `since` on.
  int writesOf(const std::string& key, int value, double since = 0) const {
    int n = 0;
    // The comparison yields 0 or 1, and a write at exactly `since` is counted.
    for (auto& w : writes) n += w.key == key && w.value == value && w.t >= since;
    return n;
  }

  struct Write {
    double t;
    std::string key;
    int value;
  };
  // Kept in the order the writes happened; tests rely on that order when they compare or scan the
  // log.
  std::vector<Write> writes;
};

TEST_F(HazardCrosswalk, NeverArmedNothingMovesAndNoKeyIsWrittenAfterTheFirstFrame) {
  std::array<Pedestrian, 4> people;
  crosswalk(CrossWalk::staticType(), 10, people);
  frame();
  // The truck's controller clears the run's results on its first frame; the crosswalk writes only
  // its four walk flags.
  std::erase_if(writes, [](const Write& w) { return w.key.rfind("isAct", 0) != 0; });
  size_t afterFirst = writes.size();
  EXPECT_EQ(afterFirst, 4u) << "the first frame clears the four walk flags";
  // Longer than the longest delay of 1.8 s, so a start queued by mistake would have come due by
  // the end.
  run(4.0);
  EXPECT_EQ(writes.size(), afterFirst);
  for (auto& p : people) {
    EXPECT_FALSE(p.human->isAction);
    EXPECT_FALSE(p.anim->getBool("isWalk"));
    EXPECT_FLOAT_EQ(p.obj->node().localPosition().x, 0);
  }
}

TEST_F(HazardCrosswalk, SlotsStartAtTheirDelaysAndEachKeyGoesToOneOnce) {
  // Both kinds: the same delays, each with its own four keys.
  struct Case {
    const ComponentType& kind;
    CrossWalkBase::Keys keys;
  } cases[] = {{CrossWalk::staticType(), {"isAct01", "isAct02", "isAct03", "isAct04"}},
               {CrossWalk2::staticType(), {"isAct05", "isAct06", "isAct07", "isAct08"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.name);
    // Gives each kind a new scene. The engine and the store stay, so game time runs on between
    // cases and all times below are taken relative to the arming.
    SetUp();
    std::array<Pedestrian, 4> people;
    CrossWalkBase& walk = crosswalk(c.kind, 10, people);
    for (size_t i = 0; i < 4; ++i) EXPECT_STREQ(walk.keys()[i], c.keys[i]);
    store.setInt(c.keys[0], 1);  // a stale flag from an earlier level
    frame();
    for (const char* key : c.keys) EXPECT_EQ(store.getInt(key), 0) << key;
    // Unarmed time before the arming shows that the delays count from the arming and not from the
    // start of the scene.
    run(0.5);
    double armed = armAt(10);
    ASSERT_TRUE(scene().findByName("col")->getComponent<CrossWalkCol>()->isAct);

    const std::array<double, 4> kDelays = {1.0, 1.2, 1.6, 1.8};
    // -1 marks a slot that has not been seen walking yet, so only its first frame is recorded.
    std::array<double, 4> started{-1, -1, -1, -1};
    while (engine.time() < armed + 4) {
      frame();
      for (size_t i = 0; i < 4; ++i)
        if (started[i] < 0 && people[i].human->isAction) started[i] = engine.time();
    }
    for (size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(c.keys[i]);
      // A delay can end only on a frame, so a start may be noticed up to 1/60 s late.
      EXPECT_NEAR(started[i] - armed, kDelays[i], 1.0 / 60 + 1e-6);
      EXPECT_TRUE(people[i].anim->getBool("isWalk"));
      // By now many starts of each slot have come due, one per armed frame, yet only the first may
      // write the flag.
      EXPECT_EQ(writesOf(c.keys[i], 1, armed), 1) << "0 -> 1 exactly once per reset";
      EXPECT_EQ(store.getInt(c.keys[i]), 1);
    }
  }
}

TEST_F(HazardCrosswalk, PedestriansWalkAtThreeAlongTheirParentsMinusXAndStopAtTheFarSide) {
  std::array<Pedestrian, 4> people;
  // The street is turned 90 degrees: its -X axis points along world +Z.
  crosswalk(CrossWalk::staticType(), 10, people, Quat::euler(0, 90, 0));
  Vec3 minusX = Quat::euler(0, 90, 0).rotate(Vec3::left());
  SceneObject& far = trigger("far", people[3].obj->node().position() + minusX * 6, {4, 4, 0.5f});
  // The turn lays the box's 4 units along the walking direction and its 0.5 units across it. The
  // pedestrians are 1.5 apart across that direction, so only the last one meets the box.
  far.node().setRotation(Quat::euler(0, 90, 0));
  far.addComponent<CrossWalkEnd>();
  frame();
  double armed = armAt(10);
  while (engine.time() < armed + 1.0 + 1e-6) frame();
  ASSERT_TRUE(people[0].human->isAction);
  Vec3 from = people[0].obj->node().position();
  // The first slot is already walking, so this is one full second of movement at 3 units per
  // second.
  run(1.0);
  Vec3 moved = people[0].obj->node().position() - from;
  EXPECT_NEAR(moved.x, minusX.x * 3, 1e-3);
  EXPECT_NEAR(moved.z, minusX.z * 3, 1e-3);
  EXPECT_NEAR(length(moved), 3.0f, 1e-3);
  EXPECT_TRUE(people[3].obj->activeSelf());
  // The last slot starts 1.8 s after the arming and has walked about 0.6 units at this point.
  // Another 2.5 s brings it to about 8.1, well past the centre of the box at 6.
  run(2.5);
  EXPECT_FALSE(people[3].obj->activeSelf()) << "switched off at the far side";
  EXPECT_TRUE(people[0].obj->activeSelf()) << "a pedestrian that did not reach it walks on";
}

TEST_F(HazardCrosswalk, TwoCrosswalksShareTheKeysAndTheSecondOnesPedestriansOnlyAnimate) {
  std::array<Pedestrian, 4> first, second;
  CrossWalkBase& a = crosswalk(CrossWalk::staticType(), 10, first);
  CrossWalkBase& b = crosswalk(CrossWalk::staticType(), 30, second);
  // Without this the second crosswalk would wait for its own trigger at z = 30, which the truck
  // does not enter here.
  b.crossWalkCol = a.crossWalkCol;  // armed together
  frame();
  double armed = armAt(10);
  run(2.5);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(first[i].human->isAction);
    // Starts of both crosswalks come due at the same times, but the first crosswalk's claim the
    // shared flags, so the second's find them at 1 and skip isAction.
    EXPECT_FALSE(second[i].human->isAction);
    EXPECT_TRUE(second[i].anim->getBool("isWalk")) << "walking in place";
    EXPECT_FLOAT_EQ(second[i].obj->node().localPosition().x, 0);
    // One write for both crosswalks together, counted over the whole run.
    EXPECT_EQ(writesOf(CrossWalk::kKeys[i], 1), 1);
  }
  (void)armed;
}

TEST_F(HazardCrosswalk, TheExitStopsPedestriansForOneFrameAndTheArmedCrosswalkRestartsThem) {
  std::array<Pedestrian, 4> people, others;
  CrossWalkBase& walk = crosswalk(CrossWalk::staticType(), 10, people);
  // A crosswalk of the other kind that is never armed; its first frame clears isAct05 to isAct08,
  // so the test sets isAct05 only after that.
  crosswalk(CrossWalk2::staticType(), 60, others);
  trigger("exit", {0, 0, 30}).addComponent<CrossWalkExit>().CrossWalk = &walk.object();
  frame();
  armAt(10);
  // Past the last delay of 1.8 s, so all four are walking, and from here a start of every slot
  // comes due on each frame.
  run(2.0);
  store.setInt("isAct05", 1);
  for (auto& p : people) ASSERT_TRUE(p.human->isAction);

  moveTruck({0, 0, 30});
  // Marks how far the log has been read, so each pass below looks only at the writes of its own
  // frame.
  size_t before = writes.size();
  int exitFrames = 0;
  for (int i = 0; i < 10; ++i) {
    std::array<float, 4> x;
    for (size_t k = 0; k < 4; ++k) x[k] = people[k].obj->node().localPosition().x;
    frame();
    bool reset = false;
    // A 0 written to isAct01 identifies the frame in which the exit acted.
    for (size_t w = before; w < writes.size(); ++w) reset |= writes[w].key == "isAct01" && writes[w].value == 0;
    before = writes.size();
    for (size_t k = 0; k < 4; ++k) {
      float dx = people[k].obj->node().localPosition().x - x[k];
      if (reset) {
        EXPECT_FLOAT_EQ(dx, 0) << "stopped in the exit's frame";
      } else {
        // 3 units per second over 1/60 s is 0.05 units a frame, toward negative x.
        EXPECT_NEAR(dx, -3 * kDt, 1e-4);
      }
      // The exit clears the flags, and a start queued while the crosswalk was armed comes due in
      // the same frame, finds 0 and sets isAction again. The pedestrian therefore loses one frame
      // of movement and no more.
      EXPECT_TRUE(people[k].human->isAction) << "restarted within the frame";
    }
    exitFrames += reset;
  }
  EXPECT_EQ(exitFrames, 1);
  for (const char* key : CrossWalk::kKeys) EXPECT_EQ(store.getInt(key), 1) << key;
  EXPECT_EQ(store.getInt("isAct05"), 1) << "the exit serves the first kind only";
}

struct StrikeCase {
  int boxes;
  bool spills;
};

class HazardPedestrianStruck : public HazardCrosswalk, public ::testing::WithParamInterface<StrikeCase> {};

TEST_P(HazardPedestrianStruck, APedestrianStruckEndsTheRunAndSpillsOnlyFromThreeBoxes) {
  const StrikeCase c = GetParam();
  SceneObject& street = scene().createObject("street");
  street.node().setPosition({0, 0, 20});
  Pedestrian hit = pedestrian(street.node(), {0, 0, 0}, "hit");
  // Ten units to the side, out of reach of the truck, which is 2 wide.
  Pedestrian other = pedestrian(street.node(), {10, 0, 0}, "other");
  std::vector<SceneObject*> boxes = loadCargo(c.boxes);
  player->playerstate = S::Playing;
  frame();
  EXPECT_TRUE(hit.limb->isKinematic) << "animated until struck";
  EXPECT_FALSE(hit.limbShape->enabled());
  // No crosswalk exists in this scene, so the walking state is set by hand.
  for (Pedestrian* p : {&hit, &other}) {
    p->human->isAction = true;
    p->anim->setBool("isWalk", true);
  }
  // Drops the sounds made so far, so that the count below sees only the strike.
  sounds();

  moveTruck({hit.obj->node().position().x, 0, 20});
  frame(0.02f);
  const double struck = engine.time();
  EXPECT_EQ(player->playerstate, S::Died);
  EXPECT_EQ(count(sounds(), "audio4", 0.5f), 1);
  EXPECT_FALSE(hit.human->isAction);
  EXPECT_TRUE(other.human->isAction) << "the others keep sliding";
  EXPECT_FALSE(hit.anim->getBool("isWalk"));
  // The strike takes isWalk from both pedestrians but isAction only from the one hit, so the other
  // moves on without its walk animation.
  EXPECT_FALSE(other.anim->getBool("isWalk"));
  EXPECT_FALSE(hit.body->isKinematic);
  EXPECT_FALSE(hit.limb->isKinematic) << "ragdoll on";
  EXPECT_TRUE(hit.limbShape->enabled());
  EXPECT_TRUE(other.limb->isKinematic);
  Vec3 v = hit.body->velocity();
  EXPECT_GT(v.x, 5) << "flung along its right vector";
  EXPECT_GT(v.y, 5) << "and its up vector";
  EXPECT_GT(hit.limb->velocity().x, 5);

  PhysicsBody* stackBody = stack->getComponent<PhysicsBody>();
  PhysicsBody* balanceBody = balance->getComponent<PhysicsBody>();
  // With fewer than three boxes the stack and its balance stay under physics; a spill makes both
  // kinematic and takes gravity off the balance.
  EXPECT_EQ(stackBody->isKinematic, c.spills);
  EXPECT_EQ(balanceBody->isKinematic, c.spills);
  EXPECT_EQ(balanceBody->useGravity, !c.spills);
  for (SceneObject* b : boxes) {
    PhysicsBody* body = b->getComponent<PhysicsBody>();
    if (!c.spills) {
      // The boxes stay as loadCargo() left them: no body of their own and a trigger shape.
      EXPECT_EQ(body, nullptr);
      EXPECT_TRUE(b->getComponent<BoxShape>()->isTrigger);
      continue;
    }
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->mass, 100);
    EXPECT_EQ(body->freeze(), 0u);
    EXPECT_FALSE(b->getComponent<BoxShape>()->isTrigger);
    EXPECT_TRUE(b->getComponent<BoxShape>()->inPhysicsWorld()) << "a spilt box collides again";
    EXPECT_FALSE(body->isKinematic);
  }
  if (!c.spills) return;
  while (engine.time() + kDt < struck + 5 - 1e-6) frame();
  // The loop above stops one frame short of 5 s, so this checks the last moment before the boxes
  // are pinned.
  for (SceneObject* b : boxes) EXPECT_FALSE(b->getComponent<PhysicsBody>()->isKinematic) << "not before 5 s";
  frame();
  EXPECT_NEAR(engine.time() - struck, 5.0, kDt);
  for (SceneObject* b : boxes) EXPECT_TRUE(b->getComponent<PhysicsBody>()->isKinematic) << "pinned 5 s later";
}

// Two and three boxes sit on either side of the threshold; none and twelve cover an empty truck
// and a tall stack.
INSTANTIATE_TEST_SUITE_P(HazardCargo, HazardPedestrianStruck,
                         ::testing::Values(StrikeCase{0, false}, StrikeCase{2, false}, StrikeCase{3, true},
                                           StrikeCase{12, true}));

TEST_F(HazardCrosswalk, ASecondStrikeKeepsOneBodyPerBox) {
  SceneObject& street = scene().createObject("street");
  street.node().setPosition({0, 0, 20});
  Pedestrian a = pedestrian(street.node(), {0, 0, 0}, "a");
  // Ten units further on, so the first move strikes only one pedestrian and the second move
  // strikes the other.
  Pedestrian b = pedestrian(street.node(), {0, 0, 10}, "b");
  b.obj->getComponent<PhysicsBody>()->setUseGravity(false);
  std::vector<SceneObject*> boxes = loadCargo(3);
  frame();
  moveTruck({0, 0, 20});
  frame(0.02f);
  moveTruck({0, 0, 30});
  frame(0.02f);
  EXPECT_EQ(count(sounds(), "audio4", 0.5f), 2);
  for (SceneObject* box : boxes) {
    int bodies = 0;
    // Goes through all components, since getComponent() returns a single body and would not reveal
    // a second one.
    for (auto& comp : box->components()) bodies += dynamic_cast<PhysicsBody*>(comp.get()) != nullptr;
    ASSERT_EQ(bodies, 1);
    EXPECT_FLOAT_EQ(box->getComponent<PhysicsBody>()->mass, 100);
  }
  (void)a;
}

// Both forms side by side in one scene, armed together, with their own
// pedestrians and keys; the frame times vary (several starts of a slot come
// due in one pass, other passes have none), and between frames the flags
// are cleared, pedestrians stopped and their animation reset, as exits and
// strikes do, and the crosswalks are switched off and on.
TEST_F(HazardCrosswalk, SlotsRunInTheSamePassesAsOneTimedRoutinePerSlotAndFrame) {
  std::array<Pedestrian, 4> people, reference;
  CrossWalkBase& walk = crosswalk(CrossWalk::staticType(), 10, people);
  SceneObject& street = scene().createObject("reference street");
  street.node().setPosition({-6, 0, 20});
  auto& timed = scene().createObject("timed crosswalk").addComponent<TimedSlotsCrossWalk>();
  timed.crossWalkCol = walk.crossWalkCol;
  timed.keys = {"timed1", "timed2", "timed3", "timed4"};
  for (size_t i = 0; i < 4; ++i) {
    reference[i] = pedestrian(street.node(), {0, 0, 1.5f * static_cast<float>(i)}, "r" + std::to_string(i));
    timed.Humans.push_back(reference[i].obj);
  }
  CrossWalkCol* arming = walk.crossWalkCol.get()->getComponent<CrossWalkCol>();

  // Steady frames first (a delay ends on a frame), then frame times of 5 to
  // 50 ms from a fixed sequence.
  uint32_t seed = 12345;
  // Unsigned arithmetic wraps, which the sequence relies on. The upper 24 bits divided by 2^24
  // give a fraction below 1, so a fraction of 0.5 yields 0.0275 s.
  auto nextDt = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return 0.005f + 0.045f * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  size_t maxPending = 0;
  std::array<bool, 4> walked{};
  for (int f = 0; f < 900; ++f) {
    // Armed directly, as the truck stays parked in this test.
    if (f == 20) arming->isAct = true;
    if (f % 97 == 50)
      for (size_t i = 0; i < 4; ++i) {
        store.setInt(walk.keys()[i], 0);
        store.setInt(timed.keys[i], 0);
      }
    if (f % 131 == 70)
      for (size_t i = 0; i < 4; ++i)
        for (Pedestrian* p : {&people[i], &reference[i]}) {
          // The flags are left alone, so later starts bring back only the animation. Pedestrians
          // stopped at frame 201 walk again once the flags are cleared at frame 244.
          p->human->isAction = false;
          p->anim->setBool("isWalk", false);
        }
    if (f == 400 || f == 460) {
      // Off from frame 400 to 460, while starts queued earlier are still waiting; both forms must
      // treat those alike.
      walk.setEnabled(f == 460);
      timed.setEnabled(f == 460);
    }
    // Comes after the changes made above, so only writes made during the frame itself are
    // compared.
    writes.clear();
    frame(f < 300 || f % 5 == 0 ? kDt : nextDt());
    SCOPED_TRACE("frame " + std::to_string(f) + " at " + std::to_string(engine.time()));
    for (size_t i = 0; i < 4; ++i) {
      ASSERT_EQ(people[i].human->isAction, reference[i].human->isAction) << "slot " << i;
      ASSERT_EQ(people[i].anim->getBool("isWalk"), reference[i].anim->getBool("isWalk")) << "slot " << i;
      // Exact equality is right here: both pedestrians take the same steps with the same frame
      // times, so even rounding must agree.
      ASSERT_EQ(people[i].obj->node().localPosition().x, reference[i].obj->node().localPosition().x);
      walked[i] = walked[i] || people[i].human->isAction;
    }
    // The flag writes of the frame, slot by slot in the same order.
    std::vector<std::pair<size_t, int>> mine, theirs;
    for (const Write& w : writes)
      for (size_t i = 0; i < 4; ++i) {
        // The two forms use different key names, so writes are reduced to slot and value before
        // they are compared.
        if (w.key == walk.keys()[i]) mine.push_back({i, w.value});
        if (w.key == timed.keys[i]) theirs.push_back({i, w.value});
      }
    ASSERT_EQ(mine, theirs);
    maxPending = std::max(maxPending, walk.pendingStarts());
  }
  EXPECT_EQ(walked, (std::array<bool, 4>{true, true, true, true})) << "every slot ran";
  // Starts are dropped once every slot has run them: at most 1.8 s of them
  // at 5 ms frames are kept.
  EXPECT_LE(maxPending, static_cast<size_t>(1.8 / 0.005) + 2);
  walk.setEnabled(false);
  // Longer than the last delay of 1.8 s, so whatever was queued when the crosswalk was switched
  // off has come due.
  run(2.0);
  EXPECT_EQ(walk.pendingStarts(), 0u) << "every start ran after the crosswalk was switched off";
}

TEST_F(HazardCrosswalk, AnArmedCrosswalkWaitsWithOneRoutine) {
  std::array<Pedestrian, 4> people;
  CrossWalkBase& walk = crosswalk(CrossWalk::staticType(), 10, people);
  frame();
  // Other routines may already be waiting, so the limit below is relative to this count.
  const size_t before = engine.routines().pendingCount();
  walk.crossWalkCol.get()->getComponent<CrossWalkCol>()->isAct = true;
  for (int f = 0; f < 300; ++f) {
    frame();
    // One routine per slot and frame would level off at about 336 here: delays of 1.0, 1.2, 1.6
    // and 1.8 s add up to 5.6 s at 60 frames a second.
    ASSERT_LE(engine.routines().pendingCount(), before + 1) << "frame " << f;
  }
  // 300 frames are 5 s, long enough for the queue to level off. A start is kept until the slowest
  // slot has run it, which makes about 108.
  EXPECT_NEAR(static_cast<double>(walk.pendingStarts()), 1.8 * 60, 2) << "1.8 s of armed frames";
}

}  // namespace
}  // namespace testing
}  // namespace haul
