// Hazards and the effects they use, authored in a scene file by their field
// names: the loader takes every field, and the file plays as built in code.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "effects/color_lerp.h"
#include "effects/ragdoll.h"
#include "hazards/car_instantiate.h"
#include "hazards/car_instantiate_3way.h"
#include "hazards/cross_walk.h"
#include "hazards/cross_walk2.h"
#include "hazards/cross_walk_exit.h"
#include "hazards/env_excavator.h"
#include "hazards/hazard_fixture.h"
#include "hazards/human.h"
#include "hazards/train.h"
#include "hazards/train_point.h"
#include "platform/scenefile/scene_loader.h"

namespace haul::testing {
namespace {

namespace fs = std::filesystem;

// Four pedestrians under "street", each with a ragdoll rig.
Json pedestrians() {
  // Returned as a separate array because the entries are generated; sceneJson() appends them to
  // its own objects.
  Json out = Json::array();
  for (int i = 0; i < 4; ++i) {
    std::string id = "p" + std::to_string(i);
    // The ids p0 to p3 are what the Humans lists refer to, and the rigs become p0rig to p3rig for
    // the ragdoll checks. The spacing of 1.5 puts p3 at 4.5 along the street, beyond the truck's
    // reach when it strikes p0.
    out.push_back({{"id", id},
                   {"tag", "Human"},
                   {"parent", "street"},
                   {"position", {0, 0, 1.5 * i}},
                   {"components",
                    {{{"type", "Human"}},
                     {{"type", "PhysicsBody"}, {"fields", {{"isKinematic", true}}}},
                     {{"type", "BoxShape"}, {"fields", {{"isTrigger", true}, {"size", {0.6, 2, 0.6}}}}},
                     {{"type", "Animator"}}}},
                   {"children",
                    {{{"id", id + "rig"},
                      {"components", {{{"type", "Animator"}}, {{"type", "Ragdoll"}}, {{"type", "PhysicsBody"}}}}}}}});
  }
  return out;
}

// Builds the whole scene as one JSON value. Objects refer to each other by id, and several fields
// hold values chosen only so that the test can recognise them after loading, such as moveX 2.5 or
// angle 45.5.
Json sceneJson() {
  Json objects = Json::array({
      {{"id", "sound"}, {"components", {{{"type", "SoundManager"}, {"fields", {{"audio4", "audio4"}}}}}}},
      {{"id", "truck"},
       {"tag", "Truck"},
       {"position", {0, 0, -50}},
       {"components",
        {{{"type", "PlayerController"}, {"fields", {{"CargoPoint", "stack"}, {"StackBalance", "stack"}}}},
         {{"type", "PhysicsBody"}, {"fields", {{"isKinematic", true}}}},
         {{"type", "BoxShape"}, {"fields", {{"size", {2, 2, 4}}}}}}}},
      {{"id", "stack"}, {"parent", "truck"}},
      {{"id", "col"},
       {"position", {0, 0, 10}},
       {"components",
        {{{"type", "CrossWalkCol"}},
         {{"type", "BoxShape"}, {"fields", {{"isTrigger", true}, {"size", {8, 4, 0.5}}}}}}}},
      {{"id", "street"}, {"position", {6, 0, 20}}},
      {{"id", "walk"},
       {"components",
        {{{"type", "CrossWalk"},
          {"fields",
           {{"Humans", {"p0", "p1", "p2", "p3"}},
            {"crossWalkCol", "col"},
            {"moveX", 2.5},
            {"goalPosition", {1, 2, 3}}}}},
         // The second kind shares the pedestrians; its arming trigger is out of the truck's way.
         {{"type", "CrossWalk2"}, {"fields", {{"Humans", {"p0", "p1", "p2", "p3"}}, {"crossWalkCol", "col2"}}}}}}},
      {{"id", "col2"}, {"position", {0, 0, 1000}}, {"components", {{{"type", "CrossWalkCol"}}}}},
      {{"id", "exit"},
       {"components", {{{"type", "CrossWalkExit"}, {"fields", {{"CrossWalk", "walk"}}}}, {{"type", "CrossWalkEnd"}}}}},
      {{"id", "train"}, {"components", {{{"type", "Train"}, {"fields", {{"direction", 60}}}}}}},
      {{"id", "sign"}},
      {{"id", "trainPoint"},
       {"components",
        {{{"type", "TrainPoint"}, {"fields", {{"Train", "train"}, {"RRSigns", {"sign", "sign"}}, {"isAct", true}}}},
         {{"type", "TrainAlert"}},
         {{"type", "CarHorn"}}}}},
      {{"id", "digger"},
       {"components",
        {{{"type", "EnvExcavator"},
          {"fields", {{"direction", 2}, {"isAct", true}, {"ColliderEx", "armer"}, {"speed", 4}}}},
         {{"type", "Obstacle"}}}}},
      {{"id", "armer"}, {"components", {{{"type", "EnvCarCollider"}, {"fields", {{"isAct", false}}}}}}},
      {{"id", "template"},
       {"tag", "Car"},
       {"position", {0, -500, 0}},
       {"components", {{{"type", "EnvCar"}, {"fields", {{"direction", 0}, {"isAct", false}}}}}}},
      {{"id", "lane"}, {"components", {{{"type", "CarInstExit"}}}}},
      {{"id", "spawner"},
       {"components",
        {{{"type", "CarInstantiate"},
          {"fields",
           {{"elapsed", 1.5},
            {"Cars", {"template", "template", "template", "template"}},
            {"direction", 3},
            {"angle", 90}}}},
         {{"type", "CarInstantiate3Way"},
          {"fields",
           {{"Cars", {"template", "template", "template", "template"}},
            {"WayPoints", {"lane", "lane", "lane"}},
            {"direction", 5},
            {"angle", 45.5}}}}}}},
      {{"id", "paint"},
       {"components",
        {{{"type", "MeshRenderer"}},
         {{"type", "ColorLerp"},
          {"fields",
           {{"_meshRenderer", "paint"},
            {"_colors", {{1, 0, 0, 1}}},
            {"_index", 0},
            {"_changer", 0.25},
            {"_lerpTimeStatic", 1},
            {"_lerpTime", 2},
            {"isHeat", false},
            {"isCool", false}}}},
         {{"type", "ColorLerpTrailer"}, {"fields", {{"_colors", {{0, 1, 0, 1}}}}}},
         {{"type", "Ragdoll"}, {"fields", {{"animator", nullptr}}}}}}},
  });
  // Added after the crosswalk that lists them, so the loader has to resolve ids that appear later
  // in the file.
  for (auto& p : pedestrians()) objects.push_back(p);
  return {{"name", "hazards"}, {"objects", objects}};
}

// Uses an engine of its own and not the hazard scene built in code, so that everything in the
// scene comes from the file.
class HazardSceneFile : public ::testing::Test {
 protected:
  HazardSceneFile() {
    // The loader is given type names as text, so the game's components have to be registered
    // before a scene is loaded.
    registerGameComponents();
    engine.log().setQuiet(true);
    // The process id keeps test processes that run at the same time out of each other's directory.
    dir = fs::temp_directory_path() / ("haul_hazard_scene_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  // Removes the directory together with the scene file, also when an assertion has ended the test
  // early.
  ~HazardSceneFile() override { fs::remove_all(dir); }
  // Declared before the engine, which is constructed with it; members are initialised in the order
  // of their declaration.
  Store store;
  Engine engine{EngineConfig{}, store};
  fs::path dir;
};

TEST_F(HazardSceneFile, EveryFieldLoadsByNameAndTheCrosswalkPlays) {
  fs::path path = dir / "hazards.json";
  // The stream is a temporary that is destroyed at the end of this statement, which flushes and
  // closes the file before the loader reads it.
  std::ofstream(path) << sceneJson().dump(1);
  auto scene = std::make_unique<Scene>(engine, "hazards", 1);
  // Holds back waking until every object is loaded and the scene is active; wakeAll() below then
  // does it in one go.
  scene->setDeferWake(true);
  LoadReport r = loadSceneFile(path.string(), *scene, engine.assets());
  // The message is evaluated only when the check fails, so front() is not called on an empty list
  // after a clean load.
  ASSERT_TRUE(r.ok()) << r.problems.front();
  // Taken before the pointer is moved into the engine. The move passes on ownership but leaves the
  // scene at the same address, so the reference stays valid.
  Scene& s = *scene;
  engine.setActiveScene(std::move(scene));
  s.wakeAll();

  CrossWalk* walk = s.findByFileId("walk")->getComponent<CrossWalk>();
  ASSERT_EQ(walk->Humans.size(), 4u);
  // The last entry shows that the order of the list is kept and that an id defined further down
  // the file is resolved.
  EXPECT_EQ(walk->Humans[3].get(), s.findByFileId("p3"));
  EXPECT_FLOAT_EQ(walk->moveX, 2.5f);
  EXPECT_EQ(walk->goalPosition, (Vec3{1, 2, 3}));
  // The field holds the object and not its component, hence the comparison with walk->object().
  EXPECT_EQ(s.findByFileId("exit")->getComponent<CrossWalkExit>()->CrossWalk.get(), &walk->object());
  TrainPoint* tp = s.findByFileId("trainPoint")->getComponent<TrainPoint>();
  EXPECT_EQ(tp->Train.get(), s.findByFileId("train"));
  // The file names the same sign twice, and both entries must survive.
  EXPECT_EQ(tp->RRSigns.size(), 2u);
  EXPECT_FLOAT_EQ(s.findByFileId("train")->getComponent<Train>()->direction, 60);
  EnvExcavator* dig = s.findByFileId("digger")->getComponent<EnvExcavator>();
  EXPECT_EQ(dig->ColliderEx.get(), s.findByFileId("armer"));
  EXPECT_FLOAT_EQ(dig->speed, 4);
  CarInstantiate* one = s.findByFileId("spawner")->getComponent<CarInstantiate>();
  EXPECT_EQ(one->Cars.size(), 4u);
  EXPECT_EQ(one->angle, 90);
  CarInstantiate3Way* three = s.findByFileId("spawner")->getComponent<CarInstantiate3Way>();
  EXPECT_EQ(three->WayPoints.size(), 3u);
  // A value with a fraction shows that this angle is not cut to a whole number.
  EXPECT_FLOAT_EQ(three->angle, 45.5f);
  ColorLerp* paint = s.findByFileId("paint")->getComponent<ColorLerp>();
  // The object refers to itself by id here, and the reference has to end at the MeshRenderer
  // component on it.
  EXPECT_EQ(paint->meshRenderer(), s.findByFileId("paint")->getComponent<MeshRenderer>());
  EXPECT_FLOAT_EQ(paint->changer(), 0.25f);
  EXPECT_FLOAT_EQ(paint->_lerpTimeStatic, 1);

  SceneObject* truck = s.findByFileId("truck");
  // Runs one frame with the truck still at z = -50, so that the move to z = 10 is an entry into
  // the arming trigger.
  engine.frame(1.0f / 60);
  truck->node().setPosition({0, 0, 10});
  engine.frame(0.02f);
  // 120 frames are 2 s, enough for the slowest slot, which starts 1.8 s after the arming.
  for (int i = 0; i < 120; ++i) engine.frame(1.0f / 60);
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(s.findByFileId("p" + std::to_string(i))->getComponent<Human>()->isAction) << i;
  // The position is read now because p0 has been walking and is no longer where the file placed
  // it.
  truck->node().setPosition(s.findByFileId("p0")->node().position());
  engine.frame(0.02f);
  EXPECT_EQ(truck->getComponent<PlayerController>()->playerstate, S::Died);
  EXPECT_FALSE(s.findByFileId("p0rig")->getComponent<PhysicsBody>()->isKinematic) << "ragdoll on";
  // p3 stands 4.5 from p0 along the street, while the truck's box, 4 long, extends 2 from its
  // centre.
  EXPECT_TRUE(s.findByFileId("p3rig")->getComponent<PhysicsBody>()->isKinematic) << "out of the truck's reach";
}

}  // namespace
}  // namespace haul::testing
