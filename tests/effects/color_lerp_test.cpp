// Colour cycling: stepping through the list while heating and back while
// cooling, the one-frame jump, the two kinds' cooling rates, and lists the
// scene got wrong.
#include "effects/color_lerp.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "effects/color_lerp_trailer.h"
#include "platform/render/mesh_renderer.h"
#include "support/game_fixture.h"

namespace haul::testing {
namespace {

// Drives the two kinds of colour cycler at a fixed frame time and checks the list index, the
// progress value and the renderer's colour. A cycler moves its renderer towards the colour at its
// index while the progress value closes in on 1; past 0.9 the progress returns to 0 and the index
// moves up when heating or down when cooling, within the list. The fixture fills fields through
// their scene-file descriptions, and expectedFrames works out how long a step takes at a given
// rate.
constexpr float kDt = 1.0f / 60;
const Color kCold{0, 0, 1}, kWarm{1, 1, 0}, kHot{1, 0, 0};

class EffectColorLerp : public ::testing::Test {
 protected:
  void SetUp() override {
    registerGameComponents();
    engine.setActiveScene(std::make_unique<Scene>(engine, "colours", 1));
  }
  Scene& scene() { return *engine.activeScene(); }

  // Sets a field the way a scene file does, references by object name.
  void set(Component& c, const char* field, const Json& value) {
    // Looks references up by object name in the current scene; a missing object is reported
    // through `problem`, which then shows as the load error below.
    struct ByName : RefResolver {
      Scene* s;
      SceneObject* resolveObject(const std::string& id, std::string& problem) override {
        SceneObject* o = s->findByName(id);
        if (!o) problem = "no object " + id;
        return o;
      }
    } names;
    names.s = &scene();
    const FieldDesc* f = c.type().field(field);
    ASSERT_NE(f, nullptr) << field;
    ASSERT_EQ(f->load(c, value, names), "") << field;
  }
  static Json colours(std::initializer_list<Color> list) {
    Json a = Json::array();
    for (const Color& c : list) a.push_back({c.r, c.g, c.b, c.a});
    return a;
  }
  // A renderer named `name` and a cycler of `kind` on the same object.
  ColorLerpBase& cycler(const ComponentType& kind, const std::string& name, float heat, float cool) {
    SceneObject& o = scene().createObject(name);
    renderer = &o.addComponent<MeshRenderer>();
    // White is not among the cycled colours, so a renderer nobody touched can be told apart.
    renderer->setColor(Color::white());
    auto& c = static_cast<ColorLerpBase&>(o.addComponent(kind));
    // Only ColorLerp is handed its renderer; the trailer has to find its own.
    if (&kind == &ColorLerp::staticType()) set(c, "_meshRenderer", name);
    set(c, "_colors", colours({kCold, kWarm, kHot}));
    c._lerpTime = heat;
    c._lerpTimeStatic = cool;
    return c;
  }
  // Frames until _index changes (at most `limit`).
  int framesToStep(ColorLerpBase& c, int limit = 1000) {
    int from = c._index;
    for (int n = 1; n <= limit; ++n) {
      engine.frame(kDt);
      if (c._index != from) return n;
    }
    // Not a frame count, so a comparison with an expected count fails if the index never moved.
    return -1;
  }
  static int expectedFrames(float rate) {
    // A frame leaves 1 - rate * kDt of the remaining way, so a step ends at the first n where that
    // factor to the power n is below 0.1. Rate 5 gives 27 frames, rate 2 gives 68 and rate 8 gives
    // 17. The rate must stay below 60, where the logarithm's argument reaches 0.
    return static_cast<int>(std::ceil(std::log(0.1) / std::log(1.0 - rate * kDt)));
  }
  static void expectColour(Color got, Color want, float tol) {
    EXPECT_NEAR(got.r, want.r, tol);
    EXPECT_NEAR(got.g, want.g, tol);
    EXPECT_NEAR(got.b, want.b, tol);
    EXPECT_NEAR(got.a, want.a, tol);
  }

  Store store;
  Engine engine{EngineConfig{}, store};
  MeshRenderer* renderer = nullptr;
};

TEST_F(EffectColorLerp, HeatingStepsUpToTheLastColourAndCoolingBackToTheFirst) {
  // The static rate is 0, so cooling would stand still if ColorLerp used it.
  ColorLerpBase& c = cycler(ColorLerp::staticType(), "body", 5, 0);
  c.isHeat = true;
  const int step = expectedFrames(5);  // _changer passes 0.9 after about ln 10 / r seconds
  EXPECT_EQ(framesToStep(c), step);
  EXPECT_EQ(c._index, 1);
  EXPECT_FLOAT_EQ(c.changer(), 0);
  EXPECT_EQ(framesToStep(c), step);
  EXPECT_EQ(c._index, 2);
  for (int i = 0; i < 600; ++i) {
    engine.frame(kDt);
    ASSERT_EQ(c._index, 2) << "stays on the last colour";
  }
  expectColour(renderer->color(), kHot, 1e-4f);

  c.isHeat = false;
  c.isCool = true;
  // Progress goes on restarting at the end of the list: 600 frames are 22 rounds of 27 plus 6, so
  // about 21 frames remain.
  EXPECT_LT(framesToStep(c), step) << "the progress made on the last colour carries over";
  // Also rules out the -1 for no step at all, which the less-than above would accept.
  EXPECT_EQ(c._index, 1);
  // Index and progress are both put back, so that the next count covers a whole step.
  c._index = 2;
  set(c, "_changer", 0);
  EXPECT_EQ(framesToStep(c), step) << "ColorLerp cools at _lerpTime";
  EXPECT_EQ(c._index, 1);
  EXPECT_EQ(framesToStep(c), step);
  EXPECT_EQ(c._index, 0);
  for (int i = 0; i < 600; ++i) {
    engine.frame(kDt);
    ASSERT_EQ(c._index, 0) << "stays on the first colour";
  }
  expectColour(renderer->color(), kCold, 1e-4f);
}

// The expected colour is the one at the index before the step, since the renderer is coloured
// first and the index moves afterwards. Rate 60 covers exactly the whole way in a frame; rate 600
// would cover ten times that and must stop at the colour.
TEST_F(EffectColorLerp, ARateTimesFrameOfOneOrMoreJumpsAndStepsInThatFrame) {
  struct Case {
    float rate;
    bool heat, cool;
    int startIndex, index;
    Color colour;
  } cases[] = {
      {60, true, false, 0, 1, kCold},
      {600, true, false, 1, 2, kWarm},
      {600, true, false, 2, 2, kHot},
      {60, false, true, 2, 1, kHot},
      {60, false, true, 0, 0, kCold},
      // Both flags: heating steps 0 -> 1, then cooling aims at 1 and steps back.
      {60, true, true, 0, 0, kWarm},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.rate << " heat " << k.heat << " cool " << k.cool << " from "
                                      << k.startIndex);
    // A fresh scene for each case, so the name "body" finds this case's renderer and not an
    // earlier one.
    SetUp();
    ColorLerpBase& c = cycler(ColorLerp::staticType(), "body", k.rate, 0);
    c._index = k.startIndex;
    c.isHeat = k.heat;
    c.isCool = k.cool;
    engine.frame(kDt);
    EXPECT_EQ(c._index, k.index);
    EXPECT_FLOAT_EQ(c.changer(), 0);
    // Zero tolerance: a jump lands on the colour itself, not near it.
    expectColour(renderer->color(), k.colour, 0);
  }
}

TEST_F(EffectColorLerp, OnlyTheTrailerCoolsAtTheStaticRate) {
  struct Case {
    const ComponentType& kind;
    int heatFrames, coolFrames;
  } cases[] = {{ColorLerp::staticType(), expectedFrames(2), expectedFrames(2)},
               {ColorLerpTrailer::staticType(), expectedFrames(2), expectedFrames(8)}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind.name);
    SetUp();
    ColorLerpBase& c = cycler(k.kind, "trailer", 2, 8);
    c.isHeat = true;
    EXPECT_EQ(framesToStep(c), k.heatFrames);
    // The step has just reset the progress to 0, so the cooling count below starts from nothing
    // and covers a full step.
    c.isHeat = false;
    c.isCool = true;
    EXPECT_EQ(framesToStep(c), k.coolFrames);
    EXPECT_EQ(c._index, 0);
  }
  // Guards the table: if both rates gave the same count, the test could not tell them apart.
  EXPECT_NE(expectedFrames(2), expectedFrames(8));
}

TEST_F(EffectColorLerp, TheTrailerFindsItsRendererBelowItOnTheFirstFrame) {
  SceneObject& trailer = scene().createObject("trailer");
  SceneObject& shell = scene().createObject("shell");
  shell.node().setParent(&trailer.node(), false);
  MeshRenderer& mr = shell.addComponent<MeshRenderer>();
  ColorLerpTrailer& c = trailer.addComponent<ColorLerpTrailer>();
  set(c, "_colors", colours({kHot}));
  c._lerpTime = 60;
  c.isHeat = true;
  // Adding the component does not search yet; the renderer on the child is picked up during the
  // first frame.
  EXPECT_EQ(c.meshRenderer(), nullptr);
  engine.frame(kDt);
  EXPECT_EQ(c.meshRenderer(), &mr);
  expectColour(mr.color(), kHot, 0);

  // ColorLerp does not look: without a renderer from the scene it colours nothing.
  SceneObject& other = scene().createObject("other");
  // On the very same object, to show that even a renderer this close is not picked up.
  MeshRenderer& untouched = other.addComponent<MeshRenderer>();
  ColorLerp& plain = other.addComponent<ColorLerp>();
  set(plain, "_colors", colours({kHot, kCold}));
  plain._lerpTime = 60;
  plain.isHeat = true;
  engine.frame(kDt);
  EXPECT_EQ(plain.meshRenderer(), nullptr);
  expectColour(untouched.color(), Color::white(), 0);
  EXPECT_EQ(plain._index, 1) << "the steps still run";
}

TEST_F(EffectColorLerp, AnEmptyListChangesNothingAndAnIndexPastTheEndAimsAtTheLastColour) {
  ColorLerpBase& empty = cycler(ColorLerp::staticType(), "empty", 60, 60);
  set(empty, "_colors", Json::array());
  // With both flags on and a rate that jumps in one frame, any list with entries would have
  // recoloured the renderer.
  empty.isHeat = empty.isCool = true;
  // cycler() overwrites `renderer`, so the first one is kept before the second call.
  MeshRenderer* emptyRenderer = renderer;
  ColorLerpBase& past = cycler(ColorLerp::staticType(), "past", 60, 0);
  // Three colours make 2 the last index; 7 is brought back to it and the colour read from there.
  past._index = 7;
  past.isHeat = true;
  engine.frame(kDt);
  expectColour(emptyRenderer->color(), Color::white(), 0);
  EXPECT_EQ(empty._index, 0);
  EXPECT_FLOAT_EQ(empty.changer(), 0);
  expectColour(renderer->color(), kHot, 0);
  EXPECT_EQ(past._index, 2);
}

}  // namespace
}  // namespace haul::testing
