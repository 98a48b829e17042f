// SPDX-License-Identifier: MIT
#include "platform/host/command_line.h"

#include "platform/command_words.h"
#include "platform/host/diagnostic.h"
#include "platform/host/dos_view.h"

namespace huecoat {

namespace {

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

const char kTryHelp[] = "Try 'huecoat --help'.\n";

void refuse(RunRequest* request, const std::string& why) {
  request->action = RunRequest::Action::kRefused;
  request->refusal += "huecoat: " + why + "\n";
}

std::string attributes_fault(const std::string& text, GlyphEncoding shown) {
  return "'" + shown_name(text, shown) +
         "' is no attribute text: give SGR numbers separated by ';', " + "as in '33;44'";
}

// The attribute text that a run on `tail` would use: what follows the file
// word's blank (the split the run makes).
std::string attributes_of_tail(const std::string& tail) {
  WordPlace place = file_word_place(tail);
  return place.found ? tail.substr(place.start + place.length + 1) : "";
}

// An option word's value: the rest of the word, or else the next word.
bool take_value(const std::vector<std::string>& words, size_t* i, const std::string& rest,
                std::string* value) {
  if (!rest.empty()) {
    *value = rest;
    return true;
  }
  if (*i + 1 >= words.size()) return false;
  *value = words[++*i];
  return true;
}

std::string in_words(size_t count) {
  static const char* const kWords[] = {"two", "three", "four", "five", "six", "seven", "eight"};
  return count >= 2 && count <= 8 ? kWords[count - 2] : std::to_string(count);
}

}  // namespace

bool valid_attributes(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!is_attribute_character(c)) return false;
  return true;
}

RunRequest read_command_line(const std::vector<std::string>& words, const std::string* typed,
                             GlyphsShown shown) {
  RunRequest request;
  request.shown = shown;
  request.options.host_text = true;
  std::vector<std::string> operands;
  std::vector<size_t> operand_at;  // each operand's place among the words
  bool options_given = false, only_operands = false, attributes_given = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (only_operands || word.size() < 2 || word[0] != '-') {
      operands.push_back(word);
      operand_at.push_back(i);
      continue;
    }
    options_given = true;
    if (word == "--") {
      only_operands = true;
      continue;
    }
    if (word[1] == '-') {
      size_t equals = word.find('=');
      std::string name = word.substr(2, equals == std::string::npos ? equals : equals - 2);
      bool has_value = equals != std::string::npos;
      if (name == "output") {
        if (has_value) {
          request.output = word.substr(equals + 1);
        } else if (!take_value(words, &i, "", &request.output)) {
          refuse(&request, "option '--output' needs FILE");
          break;
        }
        if (request.output.empty()) {
          refuse(&request, "option '--output' needs FILE");
          break;
        }
        continue;
      }
      if (name == "attributes") {
        std::string rest = has_value ? word.substr(equals + 1) : "";
        if (has_value) {
          request.attributes = rest;
        } else if (!take_value(words, &i, "", &request.attributes)) {
          refuse(&request, "option '--attributes' needs ATTRIBUTES");
          break;
        }
        attributes_given = request.attributes_first = true;
        continue;
      }
      RunRequest::Action answer = RunRequest::Action::kRun;
      if (name == "help") {
        answer = RunRequest::Action::kHelp;
      } else if (name == "version") {
        answer = RunRequest::Action::kVersion;
      } else if (name == "quiet") {
        request.quiet = true;
      } else if (name == "recolour" || name == "recolor") {
        request.options.recolour = true;
      } else if (name == "check") {
        request.check = true;
      } else if (name == "force") {
        request.force = true;
      } else {
        refuse(&request, "unknown option '--" + shown_name(name, shown()) + "'");
        break;
      }
      if (has_value) {
        refuse(&request, "option '--" + name + "' takes no value");
        break;
      }
      if (answer != RunRequest::Action::kRun) {
        request.action = answer;
        return request;
      }
      continue;
    }
    // Short options, several in one word (-qa 31); a value takes the rest.
    bool stop = false;
    for (size_t j = 1; j < word.size() && !stop; ++j) {
      char c = word[j];
      if (c == 'h' || c == 'V') {
        request.action = c == 'h' ? RunRequest::Action::kHelp : RunRequest::Action::kVersion;
        return request;
      } else if (c == 'q') {
        request.quiet = true;
      } else if (c == 'o') {
        if (!take_value(words, &i, word.substr(j + 1), &request.output) || request.output.empty()) {
          refuse(&request, "option '-o' needs FILE");
          stop = true;
        }
        break;
      } else if (c == 'a') {
        if (!take_value(words, &i, word.substr(j + 1), &request.attributes)) {
          refuse(&request, "option '-a' needs ATTRIBUTES");
          stop = true;
          break;
        }
        attributes_given = request.attributes_first = true;
        break;
      } else {
        refuse(&request, "unknown option '-" + shown_name(std::string(1, c), shown()) + "'");
        stop = true;
      }
    }
    if (stop) break;
  }
  if (request.action == RunRequest::Action::kRefused) {
    request.refusal += kTryHelp;
    return request;
  }

  if (request.check) {
    // Every word is a file: nothing is coloured, so there is no colour.
    request.action = RunRequest::Action::kCheck;
    request.files = operands;
    request.file_words = operand_at;
    if (operands.empty()) refuse(&request, "no FILE given to --check");
    if (attributes_given || !request.output.empty())
      refuse(&request, "--check colours nothing: it takes no -a and no -o");
  } else if (attributes_given) {
    // -a: every other word is a file.
    request.files = operands;
    request.file_words = operand_at;
    if (!valid_attributes(request.attributes))
      refuse(&request, attributes_fault(request.attributes, request.shown()));
    if (operands.empty()) refuse(&request, "no FILE given");
    if (operands.size() == 1) {
      // The one file word, blanks and all.
      request.tail = operands[0] + " " + request.attributes;
      request.file_length = operands[0].size();
      request.names_file = true;
      request.file_word = operand_at[0];
    }
    if (operands.size() > 1 && request.action == RunRequest::Action::kRun)
      request.action = RunRequest::Action::kEachFile;
  } else if (operands.empty() || (operands.size() == 1 && !file_word_place(operands[0]).found)) {
    refuse(&request, operands.empty() ? "no FILE and ATTRIBUTES given"
                                      : "FILE and ATTRIBUTES are both needed, as in "
                                        "huecoat NEWS.TXT 31");
  } else if (operands.size() <= 2) {
    // The command tail, as DOS would take it (one word may hold it whole);
    // as typed where the host has the text and nothing of it was an option.
    request.tail_typed = typed != nullptr && !options_given;
    request.tail = request.tail_typed ? *typed : joined(operands);
    if (!request.tail_typed) request.tail_words = operand_at;
    // A blank at the end of the text as typed is none of the attributes'
    // (cmd leaves one before a redirection: huecoat NEWS.TXT 31 >LOG.TXT);
    // one inside a word was given on purpose, and no attribute text holds it.
    while (request.tail_typed && !request.tail.empty() && request.tail.back() == ' ')
      request.tail.pop_back();
    WordPlace place = file_word_place(request.tail);
    request.file_at = place.start;
    request.file_length = place.length;
    request.names_file = place.found;
    std::string attributes = attributes_of_tail(request.tail);
    if (!valid_attributes(attributes))
      refuse(&request, attributes_fault(attributes, request.shown()));
    if (operands.size() == 2) {
      request.files = {operands[0]};
      request.file_words = {operand_at[0]};
    }
    request.attributes = attributes;
  } else {
    // Three or more words can never be one attribute text (an SGR parameter
    // list holds no blank): every word but the last is then a file.
    request.action = RunRequest::Action::kEachFile;
    request.files.assign(operands.begin(), operands.end() - 1);
    request.file_words.assign(operand_at.begin(), operand_at.end() - 1);
    request.attributes = operands.back();
  }
  if (!request.output.empty() && request.action == RunRequest::Action::kEachFile)
    refuse(&request, "-o takes the coloured text of one FILE only");
  // Standard output holds the coloured text alone: no screen, no echo.
  if (request.output == "-") request.quiet = true;
  if (request.action == RunRequest::Action::kRefused) request.refusal += kTryHelp;
  return request;
}

RunRequest file_request(const RunRequest& each, const std::string& file) {
  RunRequest request;
  request.shown = each.shown;
  request.tail = file + " " + each.attributes;
  request.files = {file};
  request.attributes = each.attributes;
  request.file_length = file.size();
  request.names_file = true;
  request.options = each.options;
  request.quiet = each.quiet;
  request.force = each.force;
  return request;
}

void check_each_file(RunRequest* request, bool (*is_file)(const std::string& word)) {
  if (request->action != RunRequest::Action::kEachFile) return;
  const std::vector<std::string>& files = request->files;
  bool attributes_ok = valid_attributes(request->attributes);
  // The colour numbers among the last file words, which a forgotten ';'
  // split from the attributes (NEWS.TXT 33 44).
  size_t numbers = files.size();
  while (attributes_ok && !request->attributes_first && numbers > 0 &&
         !is_file(files[numbers - 1]) && valid_attributes(files[numbers - 1]))
    --numbers;
  for (size_t i = 0; i < files.size(); ++i) {
    if (is_file(files[i])) continue;
    std::string line = shown_name(files[i], request->shown()) + " is no file";
    if (i >= numbers) {
      std::string together;
      for (size_t n = numbers; n < files.size(); ++n) together += files[n] + ";";
      line += "; to give " + in_words(files.size() - numbers + 1) + " colour numbers write '" +
              together + request->attributes + "'";
    }
    refuse(request, line);
  }
  if (!attributes_ok) {
    std::string line = attributes_fault(request->attributes, request->shown());
    if (is_file(request->attributes))
      line += "; with the colour first, every word is a file: huecoat -a 31 FILE...";
    refuse(request, line);
  }
  if (request->action == RunRequest::Action::kRefused) {
    request->refusal += "huecoat: nothing was coloured\n";
    request->refusal += kTryHelp;
  }
}

const char kUsageText[] =
    "Usage: huecoat [OPTION]... FILE ATTRIBUTES\n"
    "  or:  huecoat [OPTION]... FILE... ATTRIBUTES\n"
    "  or:  huecoat [OPTION]... -a ATTRIBUTES FILE...\n"
    "  or:  huecoat --check FILE...\n"
    "Colour every line of the text file FILE for ANSI terminals, in place.\n"
    "\n"
    "Each line of FILE becomes ESC \"[1;\" ATTRIBUTES \"m\", the line, ESC \"[0m\".\n"
    "The coloured lines go to a scratch file beside FILE (the DOS program's\n"
    "\"temp\", here under a hidden name of its own) and to the screen; when all\n"
    "of FILE is copied, the scratch file takes FILE's place. When a run stops\n"
    "with an error, FILE is left as it was and the scratch file is removed.\n"
    "\n"
    "ATTRIBUTES are SGR parameters: digits, separated by ';' (or ':' within one\n"
    "parameter, as in 38:5:208); bold (1) is always put first.\n"
    "  30-37  foreground   last digit: 0 black  1 red      2 green  3 yellow\n"
    "  40-47  background               4 blue   5 magenta  6 cyan   7 white\n"
    "  5      blink\n"
    "  7      reverse\n"
    "A POSIX shell ends a command at ';': quote it, as in  huecoat NEWS.TXT '33;44'\n"
    "PowerShell ends a command at ';' too; cmd does not:  huecoat NEWS.TXT 33;44\n"
    "\n"
    "When ATTRIBUTES has 3 or more characters, every line is padded with blanks\n"
    "to 80 columns, so that a background colour fills the whole row; a line\n"
    "longer than 80 characters then stops the run.\n"
    "\n"
    "With three or more words, every word but the last is a FILE: each one is\n"
    "coloured by a run of its own, just as alone, one after the other, once\n"
    "every FILE is found to be a file and ATTRIBUTES to be valid. The failed\n"
    "files are named at the end.\n"
    "\n"
    "Options:\n"
    "  -a, --attributes=ATTRIBUTES  the colour, first: every other word is a FILE\n"
    "                               (find . -name '*.TXT' -exec huecoat -a 31 {} +)\n"
    "  -q, --quiet       no screen, no echo, no key prompt: the file and standard\n"
    "                    error only (huecoat -q NEWS.TXT 31, for scripts and cron)\n"
    "  -o, --output=OUT  the coloured text goes to the file OUT, replaced as FILE\n"
    "                    would be; FILE is only read; '-' is standard output,\n"
    "                    with no screen (huecoat -o NEWS.ANS NEWS.TXT 31,\n"
    "                    huecoat -o - NEWS.TXT 31 | less -R). OUT that is FILE\n"
    "                    itself colours FILE in place\n"
    "      --recolour    a line that already carries huecoat's colour is coloured\n"
    "                    anew from its text (huecoat --recolour NEWS.TXT 32)\n"
    "      --check       read each FILE and list what a run would meet or a caller\n"
    "                    would see, a line each as FILE:LINE: message; nothing is\n"
    "                    written (huecoat --check *.TXT); status 1 when a FILE has\n"
    "                    a problem\n"
    "      --force       colour a FILE that is plainly not text (a NUL byte, or the\n"
    "                    first bytes of an executable, archive or picture), which\n"
    "                    is otherwise refused with status 65 and left as it was\n"
    "  -h, --help        show this text\n"
    "  -V, --version     show the version\n"
    "  --                the words after it are no options (huecoat -- -NEWS.TXT 31)\n"
    "\n"
    "FILE is any name of the system's own (any length, any depth); the exact\n"
    "spelling comes first, then the one entry that differs in case only, then\n"
    "the DOS form (8.3 parts, '\\' between directories). DOS device names\n"
    "(CON, NUL, ...) are refused. A file whose lines end with LF alone (a Unix\n"
    "file) is coloured line by line, each line then ended by CR LF, and\n"
    "standard error says so. The bytes after a Ctrl-Z (a SAUCE record) are kept\n"
    "after the coloured text.\n"
    "Exit status: 0 after a normal run, 2 when the command line is refused\n"
    "(nothing touched), else the error number (of the first failed file). A\n"
    "failed run names the file and line on standard error.\n"
    "See huecoat(1) for the messages and the names it can reach.\n";

const char kVersionText[] = "huecoat " HUECOAT_VERSION "\n";

}  // namespace huecoat
