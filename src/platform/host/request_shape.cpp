// SPDX-License-Identifier: MIT
#include "platform/host/request_shape.h"

#include "platform/host/diagnostic.h"
#include "platform/host/dos_view.h"
#include "platform/host/refusal_text.h"

namespace huecoat {

namespace {

// The one file word of a run and its attributes make the run's tail, as
// DOS would hold it; the host names the file by the word itself, blanks
// and all, wherever the run would end it.
void take_file_word(const SortedWords& sorted, size_t operand, RunRequest* request) {
  const std::string& file = sorted.operands[operand];
  request->tail = file + " " + request->attributes;
  request->file_at = 0;
  request->file_length = file.size();
  request->names_file = true;
  request->file_word = sorted.operand_at[operand];
  if (file.empty()) refuse(request, "an empty word names no FILE");
}

// One word alone: a FILE without ATTRIBUTES, whatever blanks it holds.
// Where it splits at its first blank as DOS would split it into a file
// and an attribute text, that is shown as two words.
void refuse_one_word(const std::string& word, RunRequest* request) {
  WordPlace place = file_word_place(word);
  std::string rest = place.found ? word.substr(place.start + place.length + 1) : "";
  if (!valid_attributes(rest))
    return refuse(request, "FILE and ATTRIBUTES are both needed, as in huecoat NEWS.TXT 31");
  GlyphEncoding shown = request->shown();
  std::string file = word.substr(place.start, place.length);
  refuse(request, "'" + shown_name(word, shown) + "' is one word, a FILE with no ATTRIBUTES; " +
                      "to colour " + shown_name(file, shown) +
                      " give FILE and ATTRIBUTES as two words: huecoat " +
                      command_word(file, shown, request->quoting) + " " +
                      command_word(rest, shown, request->quoting));
}

// --check: every word is a file; nothing is coloured, so there is no colour.
void shape_check(const SortedWords& sorted, RunRequest* request) {
  request->action = RunRequest::Action::kCheck;
  request->files = sorted.operands;
  request->file_words = sorted.operand_at;
  if (sorted.operands.empty()) refuse(request, "no FILE given to --check");
  if (sorted.attributes_given || !request->output.empty())
    refuse(request, "--check colours nothing: it takes no -a and no -o");
}

// Every operand a file (`none` refuses a run without one): one is the
// run's own file word, several a run each.
void take_operands_as_files(const SortedWords& sorted, RunRequest* request, const char* none) {
  if (sorted.operands.empty()) refuse(request, none);
  if (sorted.operands.size() == 1) take_file_word(sorted, 0, request);
  if (sorted.operands.size() > 1 && request->action == RunRequest::Action::kRun)
    request->action = RunRequest::Action::kEachFile;
}

// --strip: every word is a file, and there is no colour to give.
void shape_strip(const SortedWords& sorted, RunRequest* request) {
  request->files = sorted.operands;
  request->file_words = sorted.operand_at;
  request->attributes.clear();
  if (sorted.attributes_given || sorted.recolour)
    refuse(request, "--strip takes the colour out: it takes no -a and no --recolour");
  take_operands_as_files(sorted, request, "no FILE given to --strip");
}

// -a: every other word is a file.
void shape_attributes_first(const SortedWords& sorted, RunRequest* request) {
  request->files = sorted.operands;
  request->file_words = sorted.operand_at;
  if (!valid_attributes(request->attributes))
    refuse(request, attributes_fault(request->attributes, request->shown(), request->quoting));
  take_operands_as_files(sorted, request, "no FILE given");
}

// Two words: FILE and ATTRIBUTES, each word whole.
void shape_file_and_attributes(const SortedWords& sorted, RunRequest* request) {
  const std::string& first = sorted.operands[0];
  request->attributes = sorted.operands[1];
  GlyphEncoding shown = request->shown();
  if (!valid_attributes(request->attributes) && valid_attributes(first))
    refuse(request, "'" + shown_name(first, shown) + "' is an attribute text and '" +
                        shown_name(request->attributes, shown) +
                        "' is none: the order is FILE then ATTRIBUTES, as in huecoat " +
                        command_word(request->attributes, shown, request->quoting) + " " +
                        command_word(first, shown, request->quoting));
  else if (!valid_attributes(request->attributes))
    refuse(request, attributes_fault(request->attributes, shown, request->quoting));
  take_file_word(sorted, 0, request);
  request->files = {sorted.operands[0]};
  request->file_words = {sorted.operand_at[0]};
}

// Three or more words can never be one attribute text (an SGR parameter
// list holds no blank): every word but the last is then a file.
void shape_each_word(const SortedWords& sorted, RunRequest* request) {
  request->action = RunRequest::Action::kEachFile;
  request->files.assign(sorted.operands.begin(), sorted.operands.end() - 1);
  request->file_words.assign(sorted.operand_at.begin(), sorted.operand_at.end() - 1);
  request->attributes = sorted.operands.back();
}

}  // namespace

RunRequest shape_request(const SortedWords& sorted, GlyphsShown shown, Quoting quoting) {
  RunRequest request;
  request.shown = shown;
  request.quoting = quoting;
  request.options.host_text = true;
  request.quiet = sorted.quiet;
  request.options.recolour = sorted.recolour;
  request.check = sorted.check;
  request.force = sorted.force;
  request.dry_run = sorted.dry_run;
  request.from_utf8 = sorted.from_utf8;
  request.options.strip = sorted.strip;
  request.backup = sorted.backup;
  request.output = sorted.output;
  request.attributes = sorted.attributes;
  request.attributes_first = sorted.attributes_given;
  if (sorted.answer != RunRequest::Action::kRun) {
    request.action = sorted.answer;
    return request;
  }
  if (!sorted.fault.empty()) {
    refuse(&request, sorted.fault);
    end_refusal(&request);
    return request;
  }
  const std::vector<std::string>& operands = sorted.operands;
  if (request.check)
    shape_check(sorted, &request);
  else if (sorted.strip)
    shape_strip(sorted, &request);
  else if (sorted.attributes_given)
    shape_attributes_first(sorted, &request);
  else if (operands.empty())
    refuse(&request, "no FILE and ATTRIBUTES given");
  else if (operands.size() == 1)
    refuse_one_word(operands[0], &request);
  else if (operands.size() == 2)
    shape_file_and_attributes(sorted, &request);
  else
    shape_each_word(sorted, &request);
  if (!request.output.empty() && request.action == RunRequest::Action::kEachFile)
    refuse(&request, "-o takes the coloured text of one FILE only");
  // Standard output holds the coloured text alone: no screen, no echo.
  if (request.output == "-") request.quiet = true;
  if (request.action == RunRequest::Action::kRefused) end_refusal(&request);
  return request;
}

}  // namespace huecoat
