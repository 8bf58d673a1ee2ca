// Input script parsing.
#include "app/input_script.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/frame/engine.h"
#include "platform/ui/ui_system.h"
#include "platform/util/file_read.h"

namespace haul {
namespace {

// Parses script text into InputEvents and plays them into an engine's Input against the game
// clock. parseInputScript() checks syntax, number ranges and time order up front and stops at the
// first bad line; whether a pressed element exists can be known only during play, so feed()
// reports that. Between calls the player keeps its place in the list and whether a tap still has
// to be released.
bool parseNumber(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  // The whole word must be consumed, so "1.5x" fails at the x. strtod also accepts "inf" and
  // "nan", and turns 1e999 into infinity; isfinite() refuses these.
  return end && *end == '\0' && std::isfinite(out);
}

}  // namespace

// `out` is cleared first. After a failure it still holds the events before the bad line, so
// callers must go by the return value.
bool parseInputScript(const std::string& text, const std::string& file, std::vector<InputEvent>& out,
                      std::string& problem) {
  std::istringstream in(text);
  std::string line;
  int n = 0;
  double last = 0;
  out.clear();
  auto fail = [&](const std::string& what) {
    problem = file + ": line " + std::to_string(n) + ": " + what;
    return false;
  };
  while (std::getline(in, line)) {
    ++n;
    // The line was counted before this, so comments and blank lines keep the reported numbers
    // right. A '#' cuts the line wherever it stands, so an object name cannot contain one, nor a
    // space, since words are split on whitespace.
    if (auto h = line.find('#'); h != std::string::npos) line.erase(h);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    InputEvent e;
    e.line = n;
    if (!parseNumber(w[0], e.time) || e.time < 0)
      return fail("\"" + escapeForDisplay(w[0]) + "\" is not a time in seconds");
    // Equal times are allowed and keep their script order; 1.0 after 1.5 is refused.
    if (e.time + 1e-9 < last)
      return fail("events must be in time order (" + escapeForDisplay(w[0]) + " comes after " + std::to_string(last) +
                  ")");
    last = e.time;
    if (w.size() < 2) return fail("a time needs a verb (down, move, up, tap, press, key, pause or resume)");
    const std::string& verb = w[1];
    auto needXY = [&](InputEvent::Verb v) -> bool {
      double x, y;
      if (w.size() != 4 || !parseNumber(w[2], x) || !parseNumber(w[3], y))
        return fail("\"" + verb + "\" takes two numbers, X and Y");
      // Far outside any screen, and beyond it a float would not hold them.
      if (std::fabs(x) > 1e6 || std::fabs(y) > 1e6) return fail("X and Y must lie within -1000000 to 1000000");
      e.verb = v;
      e.x = static_cast<float>(x);
      e.y = static_cast<float>(y);
      return true;
    };
    if (verb == "down") {
      if (!needXY(InputEvent::Verb::Down)) return false;
    } else if (verb == "move") {
      if (!needXY(InputEvent::Verb::Move)) return false;
    } else if (verb == "tap") {
      if (!needXY(InputEvent::Verb::Tap)) return false;
    } else if (verb == "up") {
      if (w.size() != 2) return fail("\"up\" takes no arguments");
      e.verb = InputEvent::Verb::Up;
    } else if (verb == "press") {
      if (w.size() != 3) return fail("\"press\" takes one object id or name");
      if (!isValidUtf8(w[2])) return fail("\"press\" takes UTF-8 text, not \"" + escapeForDisplay(w[2]) + "\"");
      e.verb = InputEvent::Verb::Press;
      e.name = w[2];
    } else if (verb == "key") {
      if (w.size() != 4 || (w[3] != "down" && w[3] != "up")) return fail("\"key\" takes a key name and down or up");
      e.verb = InputEvent::Verb::Key;
      e.name = w[2];
      e.keyDown = w[3] == "down";
    } else if (verb == "pause" || verb == "resume") {
      if (w.size() != 2) return fail("\"" + verb + "\" takes no arguments");
      e.verb = verb == "pause" ? InputEvent::Verb::Pause : InputEvent::Verb::Resume;
    } else {
      return fail("unknown verb \"" + escapeForDisplay(verb) +
                  "\" (use down, move, up, tap, press, key, pause or resume)");
    }
    out.push_back(e);
  }
  return true;
}

bool readInputScript(const std::string& path, std::vector<InputEvent>& out, std::string& problem) {
  std::string text, why;
  if (!readFileLimited(path, kMaxAssetFileBytes, text, why)) {
    problem = escapeForDisplay(path) + ": cannot be opened" + (why.empty() ? "" : " (" + why + ")");
    return false;
  }
  return parseInputScript(text, path, out, problem);
}

bool InputScriptPlayer::feed(Engine& engine, std::string& problem) {
  Input& in = engine.input();
  // Runs before the due events, so a "down" in this same call is not undone. A tap applied in one
  // call is lifted at the start of the next, which leaves it held for the frame between.
  if (upNext_) {
    in.setPointerDown(false);
    upNext_ = false;
  }
  // The small margin absorbs rounding in the clock: at 0.99999995 an event for 1.0 is still due,
  // instead of slipping to the next frame.
  while (next_ < events_.size() && events_[next_].time <= engine.time() + 1e-7) {
    const InputEvent& e = events_[next_++];
    Vec2 at{e.x, e.y};
    switch (e.verb) {
      case InputEvent::Verb::Down:
        in.setPointerPosition(at);
        in.setPointerDown(true);
        break;
      case InputEvent::Verb::Move:
        in.setPointerPosition(at);
        break;
      case InputEvent::Verb::Up:
        in.setPointerDown(false);
        break;
      case InputEvent::Verb::Press:
        // Looked up at play time, so the press lands where the element is now. On success `at`
        // holds its centre and the case falls through to act as a tap there.
        if (!engine.ui().elementCentre(e.name, at)) {
          problem = "line " + std::to_string(e.line) + ": at " + std::to_string(engine.time()) +
                    " s there is no interface element \"" + e.name + "\" on screen";
          return false;
        }
        [[fallthrough]];
      case InputEvent::Verb::Tap:
        in.setPointerPosition(at);
        in.setPointerDown(true);
        upNext_ = true;
        break;
      case InputEvent::Verb::Key:
        in.setKey(e.name, e.keyDown);
        break;
      case InputEvent::Verb::Pause:
        // Releases held input before the pause, so nothing stays down through it. Resume does not
        // press it again.
        in.releaseAll();
        engine.setApplicationPaused(true);
        break;
      case InputEvent::Verb::Resume:
        engine.setApplicationPaused(false);
        break;
    }
  }
  return true;
}

}  // namespace haul
