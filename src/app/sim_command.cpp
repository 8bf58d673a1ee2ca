// The headless runner: feeds the input script at fixed frame times, records
// store, sound, log and scene events, and writes the report.
#include "app/sim_command.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/event_log.h"
#include "app/game_session.h"
#include "app/input_script.h"
#include "app/store_setting.h"
#include "core/keys.h"
#include "game/register_game.h"
#include "platform/audio/audio_system.h"
#include "platform/object/component_type.h"
#include "platform/object/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/ui_system.h"
#include "platform/util/file_read.h"
#include "platform/util/log.h"

namespace haul {
namespace {

using Json = nlohmann::json;

// Runs a game without a window for a fixed number of equal frames and reports the outcome as JSON.
// parseArgs() fills these options and turns a length in seconds into a frame count, so the main
// loop only counts frames. runSimCommand() then reads the script, checks the watches, opens the
// session, and for each frame feeds input, sets the log's clock and runs the engine. The store is
// committed after the last frame, and the report is built from the final engine, store and log
// state.
struct SimOptions {
  SessionOptions session;
  // Below zero means not given, for both seconds and frames; parseArgs() relies on this to see
  // which of the two was used.
  double seconds = -1;
  long frames = -1;
  double dt = 1.0 / 60.0;
  std::string inputPath;
  std::vector<std::string> watches;
  std::string reportPath;
  bool progress = false;
  bool quiet = false;
};

// The longest run: far beyond any test or demo, and small enough that the
// frame count and the clock stay exact.
constexpr unsigned long long kMaxFrames = 100'000'000;

const char* kUsage =
    "usage: haul sim --game G [--scene N|NAME] [--store FILE] [--fresh] (--seconds S | --frames F) [--dt DT] "
    "[--input FILE] [--seed N] [--store-set KEY=int:VALUE|KEY=float:VALUE]... [--watch OBJECT:Component.field]... "
    "[--report FILE] [--assets DIR] [--progress] [--quiet]";

// Returns false with one sentence in `problem` at the first bad option. The helpers below share
// the loop index: value() steps it onto the option's argument, while `a` still refers to the
// option itself and so names it in messages.
bool parseArgs(const std::vector<std::string>& args, SimOptions& o, std::string& problem) {
  std::string assets;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        problem = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    auto number = [&](double& out) {
      std::string v;
      if (!value(v)) return false;
      char* end = nullptr;
      out = std::strtod(v.c_str(), &end);
      // The number must use up the whole text, so 1.5x is refused, and so are inf, nan and values
      // too large for a double.
      if (!end || *end || !std::isfinite(out)) {
        problem = a + " takes a number, not \"" + escapeForDisplay(v) + "\"";
        return false;
      }
      return true;
    };
    // Whole numbers are read exactly, never through a double (a seed or a
    // frame count above 2^53 would change silently, and a cast out of range
    // is undefined).
    auto whole = [&](unsigned long long lo, unsigned long long hi, unsigned long long& out) {
      std::string w;
      if (!value(w)) return false;
      auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
      // from_chars reads no sign into an unsigned number, so -1 fails here and does not wrap round
      // to a huge count.
      if (ec != std::errc() || end != w.data() + w.size() || out < lo || out > hi) {
        problem = a + " takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not \"" +
                  escapeForDisplay(w) + "\"";
        return false;
      }
      return true;
    };
    std::string v;
    unsigned long long n = 0;
    if (a == "--game") {
      if (!value(o.session.game)) return false;
    } else if (a == "--scene") {
      if (!value(o.session.scene)) return false;
    } else if (a == "--store") {
      if (!value(o.session.storePath)) return false;
    } else if (a == "--fresh") {
      o.session.fresh = true;
    } else if (a == "--seconds") {
      if (!number(o.seconds)) return false;
      if (o.seconds < 0) return problem = "--seconds must not be negative", false;
    } else if (a == "--frames") {
      if (!whole(1, kMaxFrames, n)) return false;
      o.frames = static_cast<long>(n);
    } else if (a == "--dt") {
      if (!number(o.dt)) return false;
      if (o.dt <= 0 || o.dt > 1) return problem = "--dt must be above 0 and at most 1 second", false;
    } else if (a == "--input") {
      if (!value(o.inputPath)) return false;
    } else if (a == "--seed") {
      if (!whole(0, UINT64_MAX, n)) return false;
      o.session.seed = n;
    } else if (a == "--watch") {
      if (!value(v)) return false;
      if (!isValidUtf8(v)) return problem = "--watch takes UTF-8 text, not \"" + escapeForDisplay(v) + "\"", false;
      // Split at the first colon and the last dot, so an object name may hold dots:
      // Truck.1:Mover.speed gives object Truck.1, type Mover and field speed. The test below
      // refuses an empty part and a last dot that stands before the colon. readWatch() splits the
      // same way without checking again.
      auto colon = v.find(':');
      auto dot = v.rfind('.');
      if (colon == std::string::npos || dot == std::string::npos || dot < colon || colon == 0 || dot == colon + 1 ||
          dot + 1 == v.size())
        return problem = "--watch takes OBJECT:Component.field, not \"" + v + "\"", false;
      o.watches.push_back(v);
    } else if (a == "--store-set") {
      StoreSetting setting;
      if (!value(v)) return false;
      if (!parseStoreSetting(v, setting, problem)) return problem = "--store-set " + problem, false;
      o.session.storeSettings.push_back(setting);
    } else if (a == "--report") {
      if (!value(o.reportPath)) return false;
    } else if (a == "--assets") {
      if (!value(assets)) return false;
    } else if (a == "--progress") {
      o.progress = true;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else {
      problem = "unknown option \"" + escapeForDisplay(a) + "\"";
      return false;
    }
  }
  if (o.session.game.empty()) return problem = "--game is required", false;
  // The two sides are equal when both options are missing or both are given, and either case is an
  // error.
  if ((o.seconds < 0) == (o.frames < 0)) return problem = "give either --seconds or --frames", false;
  if (o.seconds >= 0) {
    // A run of no frames would report a start that never ran.
    double f = std::round(o.seconds / o.dt);
    // At the default step, 30 seconds make 1800 frames, while 0.005 seconds come to 0.3 of a
    // frame, round to 0 and are refused. The upper limit also keeps the cast to long in range.
    if (f < 1 || f > static_cast<double>(kMaxFrames))
      return problem = "--seconds " + std::to_string(o.seconds) + " at --dt " + std::to_string(o.dt) + " makes " +
                       (f < 1 ? "no frame" : "more than " + std::to_string(kMaxFrames) + " frames"),
             false;
    o.frames = static_cast<long>(f);
  }
  // Looked up after the loop, so --assets may stand anywhere on the command line.
  o.session.assetsDir = findAssetsDir(assets);
  return true;
}

// The kind is kept as the key, so an int 3 and a float 3 stay distinct in the report.
Json storeValueJson(const StoreValue& v) {
  return v.kind == StoreValue::Kind::Int ? Json{{"int", v.i}} : Json{{"float", v.f}};
}

// Reads one watched field from the scene that is active when the run ends. A missing scene, object
// or component gives null, not an error, since play may have removed it.
Json readWatch(Engine& engine, const std::string& spec) {
  auto colon = spec.find(':');
  auto dot = spec.rfind('.');
  std::string object = spec.substr(0, colon);
  std::string type = spec.substr(colon + 1, dot - colon - 1);
  std::string field = spec.substr(dot + 1);
  Scene* s = engine.activeScene();
  if (!s) return nullptr;
  // A file id wins over a name, so an object whose name equals another's id does not hide it.
  SceneObject* o = s->findByFileId(object);
  if (!o) o = s->findByName(object);
  if (!o) return nullptr;
  const ComponentType* t = ComponentRegistry::find(type);
  if (!t) return nullptr;
  Component* c = o->getComponent(*t);
  if (!c) return nullptr;
  const FieldDesc* f = t->field(field);
  if (!f) return nullptr;
  return f->toJson(*c);
}

}  // namespace

// Returns 2 for a bad command line, an unreadable script or an unknown watch, and 1 when the
// session, a scene load, the script's playback, the report or the final save fails.
int runSimCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  SimOptions o;
  std::string problem;
  if (!parseArgs(args, o, problem)) {
    err << "haul sim: " << problem << ".\n" << kUsage << "\n";
    return 2;
  }
  std::vector<InputEvent> script;
  if (!o.inputPath.empty() && !readInputScript(o.inputPath, script, problem)) {
    err << problem << "\n";
    return 2;
  }
  // Each element the script presses is handed to the session together with the script line that
  // names it, so a message can point there.
  for (const InputEvent& e : script)
    if (e.verb == InputEvent::Verb::Press)
      o.session.requiredElements.push_back({e.name, o.inputPath + ": line " + std::to_string(e.line)});
  GameSession session;
  std::vector<std::string> problems;
  SessionEventLog log;
  bool loadFailed = false;
  // The callback cannot end the run itself, so it sets a flag that the loop tests after each
  // frame.
  log.onLoadFailed = [&](const std::vector<std::string>& ps) {
    for (auto& p : ps) err << p << "\n";
    loadFailed = true;
  };
  // Attached before the first scene loads, so that what happens during that load can reach the log
  // too.
  o.session.beforeFirstScene = [&](Engine& engine, Store& store) {
    engine.log().setQuiet(o.quiet);
    log.attach(engine, store);
  };
  for (const std::string& w : o.watches) {
    std::string type = w.substr(w.find(':') + 1, w.rfind('.') - w.find(':') - 1);
    std::string field = w.substr(w.rfind('.') + 1);
    // Types must be registered before the lookup; the session that would otherwise need them is
    // not open yet. A misspelt type or field thus stops the run before any frame, where
    // readWatch() would give only null.
    registerGameComponents();
    const ComponentType* t = ComponentRegistry::find(type);
    if (!t) {
      err << "haul sim: --watch " << w << ": there is no component type \"" << type << "\".\n";
      return 2;
    }
    if (!t->field(field)) {
      err << "haul sim: --watch " << w << ": " << type << " has no field \"" << field << "\".\n";
      return 2;
    }
  }
  if (!session.open(o.session, problems)) {
    for (auto& p : problems) err << p << "\n";
    return 1;
  }
  Engine& engine = session.engine();
  if (!session.storeMessage().empty()) err << session.storeMessage() << "\n";
  // A save that stops working is said at once (and again only when it
  // changes); the run goes on with the changes pending and ends non-zero if
  // they never reach the file.
  std::string saveShown = session.store().saveProblem();
  auto showSaveProblem = [&] {
    const std::string& now = session.store().saveProblem();
    if (!now.empty() && now != saveShown) err << now << "\n";
    // An empty state is remembered too, so a problem that clears and later returns is printed
    // again.
    saveShown = now;
  };

  long frames = o.frames;
  InputScriptPlayer player(script);
  int lastProgress = -1;
  for (long f = 0; f < frames; ++f) {
    // Events due at or before this frame's start time are fed now.
    if (!player.feed(engine, problem)) {
      err << o.inputPath << ": " << problem << ".\n";
      return 1;
    }
    // Stamped with the end of the frame: at a step of 1/60 s the first frame's events read about
    // 0.0167 and not 0.
    log.setClock(static_cast<double>(f + 1) * o.dt);
    engine.frame(static_cast<float>(o.dt));
    showSaveProblem();
    if (loadFailed) return 1;
    if (o.progress) {
      int second = static_cast<int>(static_cast<double>(f + 1) * o.dt);
      // The first frame truncates to second 0 and prints a line; after that comes one line per
      // five seconds. lastProgress stops the other frames of the same second from repeating it.
      if (second != lastProgress && second % 5 == 0) {
        lastProgress = second;
        out << "t=" << second << "s scene " << engine.scenes().activeIndex() << " \"" << engine.scenes().activeName()
            << "\" Level " << session.store().getInt(keys::Level) << " Money " << session.store().getInt(keys::Money)
            << "\n"
            << std::flush;
      }
    }
  }
  // The result is kept for the exit code, so a failed save still yields a full report.
  bool saved = session.store().commit();
  showSaveProblem();

  Json report;
  report["game"] = o.session.game;
  report["scene"] = {{"index", engine.scenes().activeIndex()}, {"name", engine.scenes().activeName()}};
  report["time"] = static_cast<double>(frames) * o.dt;
  report["frames"] = frames;
  Json store = Json::object();
  for (auto& [k, v] : session.store().all()) store[k] = storeValueJson(v);
  report["store"] = store;
  Json watch = Json::object();
  for (auto& w : o.watches) watch[w] = readWatch(engine, w);
  report["watch"] = watch;
  report["events"] = log.events();
  // Keys and names from a save or a scene may hold bytes that are not UTF-8;
  // they are replaced in the report rather than making it unwritable.
  std::string text = report.dump(1, ' ', false, Json::error_handler_t::replace);
  if (o.reportPath.empty() || o.reportPath == "-") {
    // With --progress and no report file the JSON is left out, so the progress lines stand alone;
    // the headless demo runs this way.
    if (!o.progress) out << text << "\n";
  } else {
    std::ofstream f(o.reportPath);
    if (!f || !(f << text << "\n")) {
      err << o.reportPath << ": the report could not be written.\n";
      return 1;
    }
  }
  return saved ? 0 : 1;
}

}  // namespace haul
