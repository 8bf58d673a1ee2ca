// Input scripts for the headless runner: one event per line,
//   TIME VERB ARGS     with TIME in seconds of game time
//   down X Y | move X Y | up | tap X Y | press OBJECT | key NAME down|up
//   pause | resume      (the application loses / regains focus)
// '#' starts a comment; blank lines are skipped. Coordinates are reference
// pixels (1080 x 1920, origin bottom left). Events must be in time order.
#pragma once

#include <string>
#include <vector>

namespace haul {

struct InputEvent {
  enum class Verb { Down, Move, Up, Tap, Press, Key, Pause, Resume };
  double time = 0;
  Verb verb = Verb::Down;
  float x = 0, y = 0;
  std::string name;  // press: object id or name; key: key name
  bool keyDown = false;
  int line = 0;
};

// Parses a whole script. On a problem returns false with one sentence
// "FILE: line N: what is wrong" in `problem`.
bool parseInputScript(const std::string& text, const std::string& file, std::vector<InputEvent>& out,
                      std::string& problem);
bool readInputScript(const std::string& path, std::vector<InputEvent>& out, std::string& problem);

class Engine;

// Feeds a script to an engine's input, frame by frame: call feed() before
// each frame; it applies every event due at or before the game clock (a tap
// or press goes down now and up before the next frame).
class InputScriptPlayer {
 public:
  InputScriptPlayer() = default;
  explicit InputScriptPlayer(std::vector<InputEvent> events) : events_(std::move(events)) {}
  // False when a `press` names no interface element on screen; `problem`
  // then says which line and element.
  bool feed(Engine& engine, std::string& problem);
  bool finished() const { return next_ >= events_.size(); }

 private:
  std::vector<InputEvent> events_;
  size_t next_ = 0;
  bool upNext_ = false;
};

}  // namespace haul
