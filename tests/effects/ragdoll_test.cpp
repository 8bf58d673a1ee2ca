// The ragdoll switch: what the first frame collects and what each toggle
// sequence leaves.
#include "effects/ragdoll.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "platform/animation/animator.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/physics_body.h"
#include "support/game_fixture.h"

namespace haul::testing {
namespace {

// The character has two bodies (root, arm) and three shapes, the hand's shape having no body of
// its own. The two vectors list what the ragdoll should collect; the spare's parts are kept apart
// because they should be left out.
class EffectRagdoll : public ::testing::Test {
 protected:
  void SetUp() override {
    registerGameComponents();
    engine.setActiveScene(std::make_unique<Scene>(engine, "ragdoll", 1));
    Scene& s = *engine.activeScene();
    SceneObject& root = s.createObject("character");
    root.node().setPosition({0, 10, 0});
    anim = &root.addComponent<Animator>();
    // Added before any body or shape exists, so the parts can only be found later, in the first
    // frame.
    ragdoll = &root.addComponent<Ragdoll>();
    bodies.push_back(&root.addComponent<PhysicsBody>());
    shapes.push_back(&root.addComponent<BoxShape>());
    shapes.back()->isTrigger = true;
    SceneObject& arm = s.createObject("arm");
    arm.node().setParent(&root.node(), false);
    arm.node().setLocalPosition({1, 0, 0});
    bodies.push_back(&arm.addComponent<PhysicsBody>());
    shapes.push_back(&arm.addComponent<BoxShape>());
    SceneObject& hand = s.createObject("hand");  // a shape on the arm's body
    hand.node().setParent(&arm.node(), false);
    shapes.push_back(&hand.addComponent<BoxShape>());
    SceneObject& spare = s.createObject("spare");
    spare.node().setParent(&root.node(), false);
    // Deactivated before the first frame, which is when the parts are collected.
    spare.setActive(false);
    spareBody = &spare.addComponent<PhysicsBody>();
    spareShape = &spare.addComponent<BoxShape>();
    armObj = &arm;
  }
  // Limp means animator off, bodies dynamic and shapes enabled; animated is the reverse of all
  // three. The spare keeps its as-built state either way, which tells most when limp is false: a
  // collected spare would then be kinematic with its shape disabled.
  void expectLimp(bool limp) {
    EXPECT_EQ(anim->enabled(), !limp);
    for (PhysicsBody* b : bodies) EXPECT_EQ(b->isKinematic, !limp) << b->object().name();
    for (BoxShape* s : shapes) EXPECT_EQ(s->enabled(), limp) << s->object().name();
    EXPECT_FALSE(spareBody->isKinematic) << "inactive parts are not collected";
    EXPECT_TRUE(spareShape->enabled());
  }
  Store store;
  Engine engine{EngineConfig{}, store};
  Animator* anim = nullptr;
  Ragdoll* ragdoll = nullptr;
  std::vector<PhysicsBody*> bodies;
  std::vector<BoxShape*> shapes;
  PhysicsBody* spareBody = nullptr;
  BoxShape* spareShape = nullptr;
  SceneObject* armObj = nullptr;
};

TEST_F(EffectRagdoll, TheFirstFrameAnimatesEverythingItCollected) {
  // Bodies start dynamic, so finding them kinematic after a frame shows that the ragdoll switched
  // them.
  for (PhysicsBody* b : bodies) ASSERT_FALSE(b->isKinematic) << "as built";
  engine.frame(1.0f / 60);
  expectLimp(false);
  engine.frame(0.5f);
  EXPECT_FLOAT_EQ(bodies[0]->node().position().y, 10) << "kinematic: no fall";
}

TEST_F(EffectRagdoll, ToggleSequencesEndInTheLastStateAsked) {
  struct Case {
    std::vector<bool> toggles;
    bool limp;
  } cases[] = {{{true}, true},   {{true, true}, true},  {{true, false}, false},
               {{false}, false}, {{false, true}, true}, {{true, false, true}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toggles.size());
    bodies.clear();
    shapes.clear();
    // The framework has already run this once, so each case builds a fresh scene over the last.
    // The vectors are cleared first because SetUp appends to them and their old pointers belong to
    // the replaced scene.
    SetUp();
    // The parts must be collected before the first toggle.
    engine.frame(1.0f / 60);
    for (bool t : c.toggles) ragdoll->ToggleRagdoll(t);
    expectLimp(c.limp);
  }
}

TEST_F(EffectRagdoll, ALimpCharacterFallsAndTheOperationIsCallableByControls) {
  engine.frame(1.0f / 60);
  const OpDesc* op = ragdoll->type().op("ToggleRagdoll");
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->argType, "bool");
  EXPECT_EQ(op->call(*ragdoll, true), "");
  expectLimp(true);
  // Half a second in all, in which the root must drop more than 0.5 from its starting height of
  // 10.
  for (int i = 0; i < 30; ++i) engine.frame(1.0f / 60);
  EXPECT_LT(bodies[0]->node().position().y, 9.5f) << "falls under physics";

  // Parts added later are not the ragdoll's.
  SceneObject& late = engine.activeScene()->createObject("late");
  late.node().setParent(&armObj->node(), false);
  PhysicsBody& lateBody = late.addComponent<PhysicsBody>();
  // Switching back to animated is the telling direction: a toggle that searched the hierarchy
  // again would make the late body kinematic.
  ragdoll->ToggleRagdoll(false);
  expectLimp(false);
  EXPECT_FALSE(lateBody.isKinematic);
}

}  // namespace
}  // namespace haul::testing
