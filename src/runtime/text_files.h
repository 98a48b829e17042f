// Line-oriented text files under channel numbers, and file replacement.
#pragma once
#include <stdint.h>

#include "runtime/byte_string.h"

namespace huecoat {

using Channel = unsigned;

void open_input(ByteString name, Channel channel);
// Opens a file for writing, made anew or cut to nothing. The run opens its
// scratch file with open_scratch instead, which never overwrites what is
// there; this plain form stays for what writes a file of its own (the DOS
// program's handler probe) and for the tests of the output channel rules,
// which open_scratch shares. Not linked into a program that does not call it.
void open_output(ByteString name, Channel channel);
// Opens the scratch file for writing: refused when it is the file open
// under `beside` (55) or when anything of that name exists already (58);
// created exclusively and owner-only. Both files are bound by identity for
// the replacement (75 when that cannot be done).
void open_scratch(ByteString name, Channel channel, Channel beside);

bool at_end(Channel channel);

// The quick parts of the copy loop's steps here and in the layers above
// (decorate_line_quick, echo_raw_quick, print_text_line_quick): each does
// the step's work in its common case, with the same effect on the files
// and the output (an echo may go out from where it lies), and true; or, in
// any other case, nothing, false. None can fail, so that a flow which tries
// a quick part first needs to note the step only when it calls the step
// itself.
bool at_end_quick(Channel channel, bool* end);
bool read_line_quick(Channel channel, ByteString* line);
bool write_line_quick(Channel channel, const Text& text);

// A decoration in the form the host's whole-line copy takes it: the prefix
// and the reset (with the CR LF after it) also as pieces of at most 16
// bytes, each stored at once; built once a run (see quick_decoration).
struct QuickDecoration {
  ByteString prefix;
  ByteString reset;
  uint8_t head[16] = {};    // the prefix
  uint8_t tail[16] = {};    // the reset, CR, LF
  uint8_t head_length = 0;  // 0: the pieces do not fit, no line is copied so
  uint8_t tail_length = 0;
  uint8_t width = 0;             // a shorter body is padded with blanks to this width
  uint16_t longest = 0;          // the longest body that decorates without a fault
  uint16_t first_apart = 0x100;  // a line that begins with this byte is left to the steps
  // The echo and its line break go out from the block (redirected standard
  // output that takes lent bytes), noted with the line; otherwise the
  // decorated text is given for the echo steps.
  bool echo_from_block = false;
};
// The read, decoration and write of one line at once: the next line of
// `from` as read_line_quick would give it, decorated as decorate_line_quick
// would decorate it, written into `to`'s block as write_line_quick would
// write it, its echo and line break noted as echo_from_block and
// line_end_from_block would note them when the decoration says so (or the
// decorated text given for the echo), and true; or, in any other case,
// nothing, false. Like them it cannot fail.
bool copy_line_quick(Channel from, Channel to, const QuickDecoration& decoration, Text* decorated);
// The same for every line after it while each can be copied so, when the
// echo goes out from the block: how many lines were copied.
uint32_t copy_lines_quick(Channel from, Channel to, const QuickDecoration& decoration);

// A host's text rules, for an input file just opened. A file whose text (up
// to the end-of-text mark) holds no CR and at least one LF has Unix line
// ends: from here on each LF ends a line, as a CR LF would. True when so.
bool adopt_unix_line_ends(Channel channel);
// After the last line: the end-of-text mark and every byte after it (a
// SAUCE record), appended to the output channel `to` unchanged.
void copy_after_end_mark(Channel from, Channel to);

// The line of an open input file that was read last, or is being read:
// its number from 1 (0 when none), and whether it holds a LF.
struct LineFacts {
  uint32_t number = 0;
  bool has_lf = false;
};
LineFacts input_line_facts();
// The next line without its line end; valid until the next at_end,
// read_line or close on the channel (it may lie in the channel's block).
ByteString read_line(Channel channel);
void write_line(Channel channel, const Text& text);
// The echo of a line written whole into a disk file's block may go to
// standard output from there, where the host takes lent bytes: the echo of
// `text` (its `length` bytes), the very text the last line was written from
// (unchanged since), and then the CR LF after it, are noted and left where
// they lie, true; or false, nothing noted, when they cannot be. What is
// noted goes out (is lent to standard output) through send_block_echo,
// which must come before anything else is written to standard output, the
// console or the display; the block's own write-out sends it first and has
// the host write it out.
bool echo_from_block(const Text& text, uint32_t length);
bool line_end_from_block();
void send_block_echo();
void close_channel(Channel channel);
void close_all_channels();

// Deletes every file that `name` (wildcards allowed) finds. The run deletes
// its target only inside replace_file, after every check; this form stays
// for the tests of the delete rules, which replace_file shares (the error
// mapping, the refusal of an open file). Not linked into the programs.
void delete_file(ByteString name);
// The run's last step when the platform cannot replace in one step.
void rename_file(ByteString old_name, ByteString new_name);
// Everything that could stop `from` taking the place of `to` is checked
// first; nothing is changed.
void check_replacement(ByteString from, ByteString to);
// `from` takes the place of `to`: in one step where the platform can (the
// bound scratch file replaces the bound target, by identity), otherwise by
// deleting `to` and renaming.
void replace_file(ByteString from, ByteString to);
// After a failed run: removes the scratch file this run made, unless it
// already took the target's place or holds the only copy of the text.
void discard_scratch_file();

}  // namespace huecoat
