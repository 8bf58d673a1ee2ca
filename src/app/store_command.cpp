// The `haul store` command: list, read and edit a store file from the shell.
#include "app/store_command.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <ostream>
#include <system_error>

#include "platform/store/store.h"
#include "platform/util/file_read.h"

namespace haul {

namespace {

// Lists, reads and edits the values of one store file from the command line. runStoreCommand()
// sorts the arguments into the file and the command words, and checks them all, including the new
// value through parseInt() or parseFloat(), before it opens the store. list and get open it for
// reading, while set and delete-all change it and then have to commit. A bad command line returns
// 2, and a store that fails or lacks the key returns 1.
std::string formatFloat(float f) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, res.ptr);
}

// Finite floats print in the shortest form that reads back as the same float, so 0.1 shows as 0.1,
// and what get prints can be given to set.
std::string formatValue(const StoreValue& v) {
  return v.kind == StoreValue::Kind::Int ? std::to_string(v.i) : formatFloat(v.f);
}

// A single leading '+' is accepted; from_chars takes only '-'.
std::string_view dropPlus(std::string_view text) {
  // +5 becomes 5, but ++5, +-5 and a lone + stay as they are, so from_chars refuses them.
  if (text.size() > 1 && text[0] == '+' && text[1] != '+' && text[1] != '-') text.remove_prefix(1);
  return text;
}

// Parses the whole of `text` as an int32, or says in `why` what is wrong.
std::optional<int32_t> parseInt(const std::string& text, std::string& why) {
  std::string_view digits = dropPlus(text);
  int32_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars passes over all the digits even when the value does not fit, so reaching the end
  // means a real number that is too big. 99999999999x stops at the x and is reported as not a
  // whole number.
  if (ec == std::errc::result_out_of_range && end == digits.data() + digits.size()) {
    why = "\"" + text + "\" is outside the 32-bit int range (-2147483648 to 2147483647).";
    return std::nullopt;
  }
  if (ec != std::errc() || end != digits.data() + digits.size()) {
    why = "\"" + text + "\" is not a whole number.";
    return std::nullopt;
  }
  return value;
}

// Parses the whole of `text` as a finite float, or says in `why` what is wrong.
std::optional<float> parseFloat(const std::string& text, std::string& why) {
  std::string_view digits = dropPlus(text);
  float value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  bool whole = end == digits.data() + digits.size();
  if (ec == std::errc::result_out_of_range && whole) {
    why = "\"" + text + "\" is outside the range of a 32-bit float.";
    return std::nullopt;
  }
  if (ec != std::errc() || !whole) {
    why = "\"" + text + "\" is not a number.";
    return std::nullopt;
  }
  // from_chars accepts inf and nan as text, so they need a test of their own.
  if (!std::isfinite(value)) {
    why = "\"" + text + "\" is not a finite number.";
    return std::nullopt;
  }
  return value;
}

// A bad command line: one sentence, exit code 2.
int usageError(std::ostream& err, const std::string& sentence) {
  err << sentence << "\n";
  return 2;
}

}  // namespace

int runStoreCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<std::string> file;
  std::vector<std::string> words;
  for (size_t n = 0; n < args.size(); ++n) {
    const std::string& arg = args[n];
    std::optional<std::string> value;
    if (arg == "--store") {
      if (n + 1 >= args.size()) return usageError(err, "--store needs a file name after it.");
      // The next argument is taken as the file name whatever it looks like, even if it starts with
      // dashes.
      value = args[++n];
    } else if (arg.rfind("--store=", 0) == 0) {
      value = arg.substr(8);
    } else if (arg.size() > 2 && arg.rfind("--", 0) == 0) {
      return usageError(err, "Unknown option " + arg + ".");
    } else {
      words.push_back(arg);
      continue;
    }
    if (file) return usageError(err, "--store is given more than once.");
    if (value->empty()) return usageError(err, "--store needs a file name after it.");
    file = *value;
  }
  if (!file) {
    return usageError(err,
                      "Say which store file to use: haul store --store FILE (list | get KEY | "
                      "set KEY int|float VALUE | delete-all).");
  }
  if (words.empty()) {
    return usageError(err, "Say what to do: list, get KEY, set KEY int|float VALUE or delete-all.");
  }

  const std::string& command = words[0];
  // Cannot wrap below zero, as an empty word list has already returned. The counts checked next
  // make the later uses of words[1] to words[3] valid.
  size_t operands = words.size() - 1;
  if (command == "list" || command == "delete-all") {
    if (operands != 0) return usageError(err, command + " takes nothing after it.");
  } else if (command == "get") {
    if (operands != 1) return usageError(err, "get takes exactly one KEY.");
  } else if (command == "set") {
    if (operands != 3) return usageError(err, "set takes a KEY, a type (int or float) and a VALUE.");
  } else {
    return usageError(err, "Unknown store command \"" + command + "\"; use list, get, set or delete-all.");
  }
  if (operands >= 1 && words[1].empty()) return usageError(err, "The KEY is empty.");
  // Keys are text: a key that is not UTF-8 could not be shown or reported
  // later, so it never enters a store.
  if (operands >= 1 && !isValidUtf8(words[1]))
    return usageError(err, "The KEY \"" + escapeForDisplay(words[1]) + "\" is not UTF-8 text.");

  // Check the whole command line before the file is touched.
  std::optional<StoreValue> newValue;
  if (command == "set") {
    std::string why;
    if (words[2] == "int") {
      if (auto v = parseInt(words[3], why)) newValue = StoreValue{StoreValue::Kind::Int, *v, 0.0f};
    } else if (words[2] == "float") {
      if (auto v = parseFloat(words[3], why)) newValue = StoreValue{StoreValue::Kind::Float, 0, *v};
    } else {
      why = "The type must be int or float, not \"" + words[2] + "\".";
    }
    // No value means one of the branches above has put its reason in `why`.
    if (!newValue) return usageError(err, why);
  }

  // Reading never creates, moves or changes a file, whatever it holds.
  Store store;
  bool reading = command == "list" || command == "get";
  StoreOpenResult opened = reading ? store.openForReading(*file) : store.open(*file);
  // Before a change, any message from opening stops the command, even if the open succeeded. When
  // reading, only a failed open does.
  if (!opened.ok || (!reading && !opened.message.empty())) {
    err << opened.message << "\n";
    return 1;
  }

  if (command == "list") {
    for (const auto& [key, value] : store.all()) {
      out << escapeForDisplay(key) << (value.kind == StoreValue::Kind::Int ? " int " : " float ") << formatValue(value)
          << "\n";
    }
    return 0;
  }
  if (command == "get") {
    std::optional<StoreValue> value = store.get(words[1]);
    // A missing key is an error with exit code 1, so a script can tell it from a stored 0.
    if (!value) {
      err << "There is no key \"" << escapeForDisplay(words[1]) << "\" in " << escapeForDisplay(*file) << ".\n";
      return 1;
    }
    out << formatValue(*value) << "\n";
    return 0;
  }
  if (command == "set") {
    if (newValue->kind == StoreValue::Kind::Int) {
      store.setInt(words[1], newValue->i);
    } else {
      store.setFloat(words[1], newValue->f);
    }
  } else {
    // Only delete-all can get here: list and get have returned, and unknown commands were refused
    // earlier.
    store.deleteAll();
  }
  // The command succeeds only if the commit does; otherwise the store's own account of the problem
  // is printed.
  if (!store.commit()) {
    err << store.saveProblem() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace haul
