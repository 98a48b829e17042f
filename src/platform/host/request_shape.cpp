// SPDX-License-Identifier: MIT
#include "platform/host/request_shape.h"

#include "platform/host/dos_view.h"
#include "platform/host/refusal_text.h"

namespace huecoat {

namespace {

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// The attribute text that a run on `tail` would use: what follows the file
// word's blank (the split the run makes).
std::string attributes_of_tail(const std::string& tail) {
  WordPlace place = file_word_place(tail);
  return place.found ? tail.substr(place.start + place.length + 1) : "";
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

// -a: every other word is a file.
void shape_attributes_first(const SortedWords& sorted, RunRequest* request) {
  request->files = sorted.operands;
  request->file_words = sorted.operand_at;
  if (!valid_attributes(request->attributes))
    refuse(request, attributes_fault(request->attributes, request->shown()));
  if (sorted.operands.empty()) refuse(request, "no FILE given");
  if (sorted.operands.size() == 1) {
    // The one file word, blanks and all.
    request->tail = sorted.operands[0] + " " + request->attributes;
    request->file_length = sorted.operands[0].size();
    request->names_file = true;
    request->file_word = sorted.operand_at[0];
  }
  if (sorted.operands.size() > 1 && request->action == RunRequest::Action::kRun)
    request->action = RunRequest::Action::kEachFile;
}

// One or two words: the command tail, as DOS would take it (one word may
// hold it whole); as typed where the host has the text and nothing of it
// was an option.
void shape_tail(const SortedWords& sorted, const std::string* typed, RunRequest* request) {
  request->tail_typed = typed != nullptr && !sorted.options_given;
  request->tail = request->tail_typed ? *typed : joined(sorted.operands);
  if (!request->tail_typed) request->tail_words = sorted.operand_at;
  // A blank at the end of the text as typed is none of the attributes'
  // (cmd leaves one before a redirection: huecoat NEWS.TXT 31 >LOG.TXT);
  // one inside a word was given on purpose, and no attribute text holds it.
  while (request->tail_typed && !request->tail.empty() && request->tail.back() == ' ')
    request->tail.pop_back();
  WordPlace place = file_word_place(request->tail);
  request->file_at = place.start;
  request->file_length = place.length;
  request->names_file = place.found;
  request->attributes = attributes_of_tail(request->tail);
  if (!valid_attributes(request->attributes))
    refuse(request, attributes_fault(request->attributes, request->shown()));
  if (sorted.operands.size() == 2) {
    request->files = {sorted.operands[0]};
    request->file_words = {sorted.operand_at[0]};
  }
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

RunRequest shape_request(const SortedWords& sorted, const std::string* typed, GlyphsShown shown) {
  RunRequest request;
  request.shown = shown;
  request.options.host_text = true;
  request.quiet = sorted.quiet;
  request.options.recolour = sorted.recolour;
  request.check = sorted.check;
  request.force = sorted.force;
  request.dry_run = sorted.dry_run;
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
  else if (sorted.attributes_given)
    shape_attributes_first(sorted, &request);
  else if (operands.empty())
    refuse(&request, "no FILE and ATTRIBUTES given");
  else if (operands.size() == 1 && !file_word_place(operands[0]).found)
    refuse(&request, "FILE and ATTRIBUTES are both needed, as in huecoat NEWS.TXT 31");
  else if (operands.size() <= 2)
    shape_tail(sorted, typed, &request);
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
