// Test components and the engine fixture shared by the engine-core tests.
#include "engine_fixture.h"

#include "platform/register_platform.h"
#include "platform/util/log.h"

namespace haul::coretest {

// Keeps one process-wide list of marks that the probe components append to from their callbacks,
// and builds a quiet engine with an empty scene for each test. A callback adds its own mark before
// running its hook, if it has one, so marks made inside a hook come after it. The fixture empties
// the list before making the engine and again after destroying it, which keeps one test's marks
// out of the next.
std::vector<std::string>& trace() {
  static std::vector<std::string> t;
  return t;
}

void mark(const std::string& entry) {
  trace().push_back(entry);
}

std::vector<std::string> traceOf(const std::string& prefix) {
  std::vector<std::string> out;
  for (auto& e : trace())
    if (e.rfind(prefix, 0) == 0) out.push_back(e);
  return out;
}

HAUL_REGISTER_COMPONENT(TraceProbe)
void TraceProbe::describe(TypeBuilder<TraceProbe>& t) {
  t.field("label", &TraceProbe::label);
}

void TraceProbe::awake() {
  note("awake");
  if (onAwakeHook) onAwakeHook(*this);
}
void TraceProbe::onEnable() {
  note("onEnable");
}
void TraceProbe::start() {
  note("start");
  if (onStartHook) onStartHook(*this);
}
void TraceProbe::update() {
  // Counted before the hook runs, so a hook sees 1 during the first update.
  ++updates;
  note("update");
  if (onUpdateHook) onUpdateHook(*this);
}
void TraceProbe::fixedUpdate() {
  ++fixedUpdates;
  note("fixedUpdate");
  if (onFixedHook) onFixedHook(*this);
}
void TraceProbe::lateUpdate() {
  ++lateUpdates;
  note("lateUpdate");
  if (onLateHook) onLateHook(*this);
}
void TraceProbe::onDisable() {
  note("onDisable");
}
void TraceProbe::onDestroy() {
  ++destroys;
  note("onDestroy");
  if (onDestroyHook) onDestroyHook(*this);
}

HAUL_REGISTER_COMPONENT(QuietProbe)
void QuietProbe::describe(TypeBuilder<QuietProbe>&) {}

HAUL_REGISTER_COMPONENT(FieldProbe)
void FieldProbe::describe(TypeBuilder<FieldProbe>& t) {
  t.field("count", &FieldProbe::count)
      .field("speed", &FieldProbe::speed)
      .field("flag", &FieldProbe::flag)
      .field("words", &FieldProbe::words)
      .field("offset", &FieldProbe::offset)
      .field("tint", &FieldProbe::tint)
      .enumField("mood", &FieldProbe::mood, {"Calm", "Busy", "Asleep"})
      .field("target", &FieldProbe::target)
      .field("probe", &FieldProbe::probe)
      .field("items", &FieldProbe::items)
      .field("numbers", &FieldProbe::numbers)
      .op("poke", &FieldProbe::poke)
      .op("add", &FieldProbe::add);
}

void registerTestComponents() {
  registerPlatformComponents();
  TraceProbe::staticType();
  QuietProbe::staticType();
  FieldProbe::staticType();
}

EngineTest::EngineTest() {
  registerTestComponents();
  trace().clear();
  engine = std::make_unique<Engine>(EngineConfig{}, store);
  engine->log().setQuiet(true);
  // The sink writes into the fixture's logLines, so the engine must not log after the fixture is
  // gone.
  engine->log().sink = [this](Log::Level, const std::string& line) { logLines.push_back(line); };
  newScene();
}

EngineTest::~EngineTest() {
  // Destroyed before the clear, because components torn down with the engine may still add
  // onDestroy marks. The fixture's store and logLines are still alive at this point.
  engine.reset();
  trace().clear();
}

Scene& EngineTest::newScene(const std::string& name, int index) {
  engine->setActiveScene(std::make_unique<Scene>(*engine, name, index));
  return scene();
}

void EngineTest::frames(int n, float dt) {
  for (int i = 0; i < n; ++i) engine->frame(dt);
}

}  // namespace haul::coretest
