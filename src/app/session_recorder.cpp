// Input scripts from played sessions.
#include "app/session_recorder.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/store_setting.h"

namespace haul {
namespace {

std::string number(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));  // reads back as the same float
  return buf;
}

}  // namespace

std::string formatScriptTime(double t) {
  auto micro = static_cast<long long>(std::floor(t * 1e6));
  if (micro < 0) micro = 0;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%lld.%06lld", micro / 1000000, micro % 1000000);
  return buf;
}

void SessionRecorder::begin(const RecordingStart& start) {
  start_ = start;
  started_ = true;
  pending_.clear();
  lines_.clear();
  frames_ = 0;
  down_ = false;
  pointer_ = written_ = Vec2{};
}

void SessionRecorder::line(double t, const std::string& what) {
  lines_.push_back(formatScriptTime(t) + " " + what);
}

void SessionRecorder::beforeFrame(double gameTime) {
  if (!started_) return;
  ++frames_;
  if (pending_.empty()) return;
  // Input only looks at the last position before a frame and at whether
  // the pointer went down or up since the last one; writing the downs and
  // ups in order, then the last position, feeds the same frame state.
  // Positions while nothing is held are left out (a down carries its own).
  bool touched = down_;
  for (const InputFeed& c : pending_) {
    switch (c.kind) {
      case InputFeed::Kind::PointerMove:
        pointer_ = c.position;
        break;
      case InputFeed::Kind::PointerDown:
        line(gameTime, "down " + number(pointer_.x) + " " + number(pointer_.y));
        written_ = pointer_;
        down_ = touched = true;
        break;
      case InputFeed::Kind::PointerUp:
        line(gameTime, "up");
        down_ = false;
        touched = true;
        break;
      case InputFeed::Kind::KeyDown:
        line(gameTime, "key " + c.key + " down");
        break;
      case InputFeed::Kind::KeyUp:
        line(gameTime, "key " + c.key + " up");
        break;
    }
  }
  if (touched && (pointer_.x != written_.x || pointer_.y != written_.y)) {
    line(gameTime, "move " + number(pointer_.x) + " " + number(pointer_.y));
    written_ = pointer_;
  }
  pending_.clear();
}

std::string SessionRecorder::text(const std::string& scriptPath) const {
  std::ostringstream out;
  out << "# haul recording of a played session\n";
  out << "# game " << start_.game << ", starting at scene " << start_.sceneIndex << " (" << start_.sceneName << ")\n";
  std::string settings;
  for (const auto& [key, value] : start_.store) settings += " --store-set " + formatStoreSetting(key, value);
  out << "# store at the start:";
  if (start_.store.empty()) out << " empty";
  for (const auto& [key, value] : start_.store) out << " " << formatStoreSetting(key, value);
  out << "\n";
  char step[32];
  std::snprintf(step, sizeof step, "%.9g", start_.step);
  out << "# " << frames_ << " frames of " << step
      << " s; every event is fed before the frame that starts at its time\n";
  out << "# replay: haul sim --game " << start_.game << " --scene " << start_.sceneIndex << " --fresh" << settings;
  if (!start_.defaultStep) out << " --dt " << step;
  if (start_.seed != 1) out << " --seed " << start_.seed;
  out << " --input " << scriptPath << " --frames " << frames_ << "\n";
  for (const std::string& l : lines_) out << l << "\n";
  return out.str();
}

bool SessionRecorder::write(const std::string& path, std::string& problem) const {
  // Written beside and renamed, so a failed write never leaves half a script.
  std::string temp = path + ".partial";
  {
    std::ofstream f(temp, std::ios::trunc);
    if (!(f << text(path)) || !f.flush()) {
      problem = path + ": the recording could not be written";
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    problem = path + ": the recording could not be written (" + ec.message() + ")";
    return false;
  }
  return true;
}

}  // namespace haul
