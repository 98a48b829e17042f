// The quick look at a run's reads and the notes it makes of them: every
// sought byte found at every place a vector step meets a byte step, and the
// notes the same first lines that the exact survey gives, whatever pieces
// the bytes come in.
#include "platform/host/surprise_watch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/host/notable_bytes.h"
#include "platform/host/processor_features.h"
#include "platform/host/target_reading.h"
#include "platform/host/text_survey.h"

namespace huecoat {
namespace {

using namespace std::string_literals;

const uint8_t* bytes_of(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

// Each kind alone, at every place of a run of plain text of lengths around
// the vector width, with the byte before the run either a CR or not; and
// the kinds not sought never found.
TEST(NotableBytes, FindsEachKindAtEveryPlace) {
  struct Kind {
    const char* name;
    std::string bytes;  // the byte sought, after what it needs before it
    NotableBytes only;
  };
  const Kind kinds[] = {
      {"tab", "\t", {true, false, false, false}},
      {"lone LF", "\n", {false, true, false, false}},
      {"escape", "\x1b", {false, false, true, false}},
      {"byte 80h", "\x80", {false, false, false, true}},
      {"byte FFh", "\xff", {false, false, false, true}},
  };
  const NotableBytes none{false, false, false, false};
  for (const Kind& kind : kinds) {
    for (size_t length = 1; length <= 50; ++length) {
      for (size_t at = 0; at < length; ++at) {
        // Plain bytes, the other kinds (not sought) and CR LF pairs around.
        std::string text(length, 'a');
        for (size_t i = 0; i + 1 < length; i += 7)
          if (i + 2 < at || i > at + 1) text[i] = '\r', text[i + 1] = '\n';
        for (size_t i = 3; i < length; i += 7) text[i] = kind.bytes == "\t" ? '\x1b' : '\t';
        text[at] = kind.bytes[0];
        const uint8_t* p = bytes_of(text);
        const uint8_t* found = find_notable(p, p + length, 'a', kind.only);
        ASSERT_EQ(size_t(found - p), at) << kind.name << " at " << at << " of " << length;
        EXPECT_EQ(find_notable(p, p + length, 'a', none), p + length);
        if (kind.bytes == "\n") {
          // After a CR, in this piece or at the end of the one before, a
          // LF ends a line: nothing to note.
          std::string after = text;
          if (at > 0) after[at - 1] = '\r';
          const uint8_t* q = bytes_of(after);
          uint8_t before = at == 0 ? '\r' : 'a';
          ASSERT_EQ(find_notable(q, q + length, before, kind.only), q + length)
              << "CR LF at " << at << " of " << length;
        }
      }
    }
  }
}

#if defined(__x86_64__)
// The 32-byte steps are taken exactly where the processor can take them:
// the system's record of its features says what the processor itself says.
TEST(NotableBytes, WideStepsWhereTheProcessorHasThem) {
  __builtin_cpu_init();
  EXPECT_EQ(processor_has_avx2(), bool(__builtin_cpu_supports("avx2")));
}
#endif

// The line ends before the first candidate, counted past the steps whose
// counts are summed and begun anew, with the candidate anywhere.
TEST(NotableBytes, CountsTheLineEndsBeforeTheCandidate) {
  const NotableBytes tabs{true, false, false, false};
  for (size_t length : {0u, 15u, 16u, 17u, 63u, 64u, 65u, 4031u, 4032u, 4033u, 4096u * 3 + 5}) {
    std::string text(length, 'a');
    for (size_t i = 0; i < length; i += 3) text[i] = '\r';
    for (size_t i = 1; i < length; i += 3) text[i] = '\n';
    std::vector<size_t> places = {length};
    for (size_t at : {0u, 1u, 16u, 63u, 64u, 100u, 4032u, 4033u, 5000u})
      if (at < length) places.push_back(at);
    for (size_t at : places) {
      std::string t = text;
      if (at < length) t[at] = '\t';
      size_t expected = 0;
      for (size_t i = 0; i < at; ++i) expected += t[i] == '\r';
      for (auto find : {find_candidate, find_candidate_narrow}) {
        Candidate c = find(bytes_of(t), bytes_of(t) + length, 0, '\r', tabs);
        EXPECT_EQ(size_t(c.at - bytes_of(t)), at) << length;
        EXPECT_EQ(c.line_ends, expected) << "tab at " << at << " of " << length;
      }
    }
  }
}

// The file as a run reads it: up to its first CR (or its end mark or its
// end) for the rule of its line ends, then again from its start; in pieces
// of the sizes given, in turn.
std::vector<TextNote> watched(const std::string& file, const std::vector<size_t>& pieces) {
  SurpriseWatch watch;
  size_t at = 0;
  for (size_t i = 0; at < file.size(); ++i) {
    size_t n = std::min(pieces[i % pieces.size()], file.size() - at);
    watch.take(bytes_of(file) + at, n);
    at += n;
    if (file.find_first_of("\r\x1a", at - n) < at) break;
  }
  watch.restart();
  at = 0;
  for (size_t i = 0; at < file.size(); ++i) {
    size_t n = std::min(pieces[i % pieces.size()], file.size() - at);
    watch.take(bytes_of(file) + at, n);
    at += n;
  }
  TextNote notes[SurpriseWatch::kMostNotes];
  return std::vector<TextNote>(notes, notes + watch.notes(notes));
}

// What --check says of the same file, for the four kinds the watch notes,
// in the order of their lines.
std::vector<TextNote> surveyed(const std::string& file) {
  LineEndProbe probe;
  probe.take(bytes_of(file), file.size());
  probe.finish();
  TextSurvey survey(probe.ends());
  survey.take(bytes_of(file), file.size());
  survey.finish();
  std::vector<TextNote> notes;
  for (Finding f : {Finding::kLoneLf, Finding::kTab, Finding::kColourReset, Finding::kUtf8})
    if (survey.found(f)) notes.push_back({f, survey.seen(f).first_line});
  std::stable_sort(notes.begin(), notes.end(),
                   [](const TextNote& a, const TextNote& b) { return a.line < b.line; });
  return notes;
}

std::string shown(const std::vector<TextNote>& notes) {
  std::string s;
  for (const TextNote& n : notes)
    s += std::to_string(int(n.finding)) + "@" + std::to_string(n.line) + " ";
  return s;
}

TEST(SurpriseWatch, NotesWhatACallerWillSee) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<TextNote> notes;
  };
  const std::string line70(70, 'x');
  const Case cases[] = {
      {"Clean", "one\r\ntwo\r\n\x01\x1f" + line70 + "\r\n", {}},
      {"Empty", "", {}},
      {"LoneLf", "a\r\nb\r\nc\nd\r\n", {{Finding::kLoneLf, 3}}},
      {"LfBeforeTheFirstCr", "a\nb\r\nc\r\n", {{Finding::kLoneLf, 1}}},
      {"UnixLfsAreLineEnds", "a\nb\n\tc\n", {{Finding::kTab, 3}}},
      {"Tab", "a\r\n\r\nb\tc\r\n\t\r\n", {{Finding::kTab, 3}}},
      {"Utf8", "a\r\n\xe2\x94\x80\xe2\x94\x80\r\n\xc3\xa9\r\n", {{Finding::kUtf8, 2}}},
      {"PcTextIsNoUtf8", "\xe2\x94\x80\r\n\xc4\xc4\xc4\r\n", {}},
      {"Reset", "a\r\nb\x1b[31mc\r\nd\x1b[0me\r\nf\x1b[me\r\n", {{Finding::kColourReset, 3}}},
      {"OwnColourIsNoReset", "\x1b[1;31ma\x1b[0m\r\n\x1b[1;31mb\x1b[0m\r\n", {}},
      {"AfterTheEndMarkNothing", "a\r\n\x1a\t\xff\x1b[0m\n", {}},
      {"AllFour",
       "\xc3\xa9\r\n\x1b[0m\r\n\tx\r\nlone\nlf\r\n",
       {{Finding::kUtf8, 1},
        {Finding::kColourReset, 2},
        {Finding::kTab, 3},
        {Finding::kLoneLf, 4}}},
  };
  for (const Case& c : cases) {
    for (std::vector<size_t> pieces : {std::vector<size_t>{65536}, {1}, {2, 3}, {17, 5}}) {
      EXPECT_EQ(shown(watched(c.file, pieces)), shown(c.notes))
          << c.name << " in pieces of " << pieces[0];
    }
    EXPECT_EQ(shown(surveyed(c.file)), shown(c.notes)) << c.name << " by the survey";
  }
}

// Random bulletins of the bytes that matter, in random pieces: the watch
// and the exact survey agree on every one.
TEST(SurpriseWatch, AgreesWithTheSurvey) {
  const std::vector<std::string> atoms = {
      "a",
      "bcdefghijklmnopqrstuvwxyz",
      "\r\n",
      "\r",
      "\n",
      "\t",
      "\x1b[",
      "0",
      "1;",
      "31",
      "m",
      "\x1b[1;33m",
      "\x1b[0m",
      "\xe2\x94\x80",
      "\xc3\xa9",
      "\xc4",
      "\x80",
      "\x1a",
      // A bare escape, a 4-byte sequence, a surrogate, an overlong form.
      "\x1b",
      "\xf0\x9f\x98\x80",
      "\xed\xa0\x80",
      "\xe0\x80\x80",
  };
  std::mt19937 random(31);
  for (int round = 0; round < 6000; ++round) {
    std::string file;
    size_t atoms_in = random() % (round % 3 == 0 ? 600 : 60);
    for (size_t i = 0; i < atoms_in; ++i) {
      size_t pick = random() % atoms.size();
      // The rare kinds rarer, so that files without them are met too.
      if (pick >= 13 && random() % 3 != 0) pick = 1 + random() % 2;
      file += atoms[pick];
    }
    size_t widest = round % 2 == 0 ? 40 : 4000;  // most pieces whole, for the wide steps
    std::vector<size_t> pieces = {1 + random() % widest, 1 + random() % widest};
    ASSERT_EQ(shown(watched(file, pieces)), shown(surveyed(file)))
        << "round " << round << ": " << ::testing::PrintToString(file);
  }
}

// The watch's look lets the look for a file that is no text skip a block
// only where it proved the block free of NUL and the end mark: a run's
// reads are refused at the very read where that look alone refuses them,
// whatever comes before the NUL (an escape's line, UTF-8, the mark).
TEST(SurpriseWatch, ProvesABlockPlainOnlyWhenItIs) {
  const std::vector<std::string> atoms = {
      "abcdefghijklmnopqrstuvwxyz",
      "\r\n",
      "\n",
      "\t",
      "\x1b[0m",
      "\x1b",
      "\xc4",
      "\xe2\x94\x80",
      "\x07",
      "\x1a",
      "\0"s,
      "MZ",
  };
  std::mt19937 random(26);
  for (int round = 0; round < 4000; ++round) {
    std::string file;
    size_t atoms_in = random() % (round % 3 == 0 ? 400 : 40);
    for (size_t i = 0; i < atoms_in; ++i) {
      size_t pick = random() % atoms.size();
      if (pick >= 8 && random() % 4 != 0) pick = random() % 2;  // the NUL and the mark rarer
      file += atoms[pick];
    }
    std::vector<size_t> pieces = {1 + random() % 300, 1 + random() % 3000};
    TargetReading reading;
    NotTextWatch alone;
    size_t at = 0;
    for (size_t i = 0; at < file.size(); ++i) {
      size_t n = std::min(pieces[i % pieces.size()], file.size() - at);
      std::string buffer(n, '?'), note;
      size_t done = 0;
      DosError error =
          reading.read(buffer.data(), n, &done, &note, [&](void* into, size_t, size_t* got) {
            std::copy_n(file.data() + at, n, static_cast<char*>(into));
            *got = n;
            return DosError::kNone;
          });
      const char* expected = alone.take(bytes_of(file) + at, n);
      ASSERT_EQ(error == DosError::kAccessDenied, expected != nullptr)
          << "round " << round << ", read " << i << ": " << ::testing::PrintToString(file);
      if (reading.surprises().proved_plain()) {
        ASSERT_EQ(file.substr(at, n).find_first_of("\0\x1a"s), std::string::npos)
            << "round " << round << ", read " << i << ": " << ::testing::PrintToString(file);
      }
      at += n;
      if (expected != nullptr) break;
    }
  }
  // Plain text with the kinds the watch notes: proved plain, block after block.
  std::string lines;
  while (lines.size() < 70000) lines += "A line of a bulletin,\tand \xc3\xa9 one\r\n";
  SurpriseWatch watch;
  for (size_t at = 0; at < lines.size(); at += 65536) {
    watch.take(bytes_of(lines) + at, std::min<size_t>(65536, lines.size() - at));
    EXPECT_TRUE(watch.proved_plain()) << "the block at " << at;
  }
}

}  // namespace
}  // namespace huecoat
