// Customer managers: the spawn timer per type and the spawn itself.
#include "stations/customer_manager.h"

#include <cmath>
#include <string>

#include "core/game_manager.h"
#include "core/keys.h"
#include "core/path_follower.h"
#include "platform/animation/animator.h"
#include "platform/frame/engine.h"
#include "platform/object/scene.h"
#include "platform/path/road_path.h"
#include "platform/store/store.h"
#include "platform/util/random.h"
#include "stations/customer.h"

namespace haul {

namespace {

void checkCustomerManager(const CustomerManager& m, CheckContext& ctx) {
  if (m.orderPointType < 1 || m.orderPointType > 3)
    ctx.problem("orderPointType", "must be 1, 2 or 3 (it is " + std::to_string(m.orderPointType) + ")");
  if (m.Customers.size() < CustomerManager::kTemplates) {
    ctx.problem("Customers", "needs " + std::to_string(CustomerManager::kTemplates) +
                                 " customer templates, one is drawn at random (it has " +
                                 std::to_string(m.Customers.size()) + ")");
  } else {
    for (size_t i = 0; i < CustomerManager::kTemplates; ++i) {
      const SceneObject* c = m.Customers[i].get();
      std::string at = "Customers/" + std::to_string(i);
      if (!c)
        ctx.problem(at, "the customer template is missing");
      else if (!c->getComponent<Customer>() || !c->getComponent<PathFollower>())
        ctx.problem(at, "a customer template needs a Customer and a PathFollower");
    }
  }
  if (m.Paths.empty() || !m.Paths[0]) ctx.problem("Paths", "entry 0 must be the customers' road path");
  // Its customers take their items and their smoke from the scene's game
  // manager; a prefab is checked where a scene places it.
  const Scene& scene = ctx.scene();
  if (scene.isTemplateScene()) return;
  const GameManager* gm = scene.findObjectOfType<GameManager>();
  if (!gm) {
    ctx.problem("", "the scene needs a GameManager with the order items and the smoke its customers use");
    return;
  }
  size_t orders = 0;
  for (auto& o : gm->Orders) orders += o ? 1u : 0u;
  if (gm->Orders.size() < 3 || orders < 3)
    ctx.problem("", "the scene's GameManager needs 3 order items in Orders (it has " + std::to_string(orders) + ")");
  if (!gm->hitSmoke) ctx.problem("", "the scene's GameManager needs a hitSmoke for customers who give up");
}

}  // namespace

HAUL_REGISTER_COMPONENT(CustomerManager)
void CustomerManager::describe(TypeBuilder<CustomerManager>& t) {
  t.field("Customers", &CustomerManager::Customers)
      .field("Paths", &CustomerManager::Paths)
      .field("CustomerCapacity", &CustomerManager::CustomerCapacity)
      .field("orderPointType", &CustomerManager::orderPointType)
      .field("elapsed", &CustomerManager::elapsed)
      .field("elapsed2", &CustomerManager::elapsed2)
      .field("elapsed3", &CustomerManager::elapsed3)
      .check(&checkCustomerManager);
}

void CustomerManager::update() {
  // Made once: the tag index looks its string up every frame, and the store
  // keys keep their entries.
  static const Store::Key capacityKey[3] = {Store::Key(keys::CustomerCapacity[0]),
                                            Store::Key(keys::CustomerCapacity[1]),
                                            Store::Key(keys::CustomerCapacity[2])};
  static const std::string customerTag[3] = {tags::Customer[0], tags::Customer[1], tags::Customer[2]};
  float* timers[3] = {&elapsed, &elapsed2, &elapsed3};
  for (int k = 1; k <= 3; ++k) {
    auto i = static_cast<size_t>(k - 1);
    if (orderPointType != k) continue;
    if (scene().countWithTag(customerTag[i]) >= store().getInt(capacityKey[i])) continue;
    float& t = *timers[i];
    t += deltaTime();
    if (t >= kSpawnSeconds) {
      t = std::fmod(t, kSpawnSeconds);
      spawn();
    }
  }
}

void CustomerManager::spawn() {
  auto r = static_cast<size_t>(engine().random().range(0, kTemplates));
  const SceneObject* tmpl = r < Customers.size() ? Customers[r].get() : nullptr;
  RoadPath* road = Paths.empty() ? nullptr : Paths[0].get();
  if (!tmpl || !road || orderPointType < 1 || orderPointType > 3) return;
  // Cloned where its road begins: at the template's own place it would sit
  // for a physics step wherever that is (an order point there would count a
  // customer who came and gave up).
  PathPose start = road->path().poseAtDistance(0, EndOfPathInstruction::Stop);
  SceneObject& c = scene().instantiate(*tmpl, start.position, start.rotation);
  c.node().setParent(&node(), true);
  if (PathFollower* f = c.getComponent<PathFollower>()) {
    f->roadPath = road;
    f->setDistanceTravelled(0);
  }
  if (Animator* a = c.getComponent<Animator>()) a->setBool("isWalk", true);
  c.setTag(tags::Customer[static_cast<size_t>(orderPointType - 1)]);
  if (Customer* cu = c.getComponent<Customer>()) cu->CustomerRequest = orderPointType;
}

}  // namespace haul
