// The survey of a bulletin's bytes: each finding on the first line it is
// seen on, the line ends decided as the run decides them, and the same
// answer whatever pieces the bytes come in.
#include "platform/host/text_survey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace huecoat {
namespace {

using namespace std::string_literals;

const uint8_t* bytes_of(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

LineEnds probed(const std::string& file) {
  LineEndProbe probe;
  probe.take(bytes_of(file), file.size());
  probe.finish();
  return probe.ends();
}

TextSurvey surveyed(const std::string& file, size_t piece) {
  TextSurvey survey(probed(file));
  for (size_t at = 0; at < file.size(); at += piece)
    survey.take(bytes_of(file) + at, std::min(piece, file.size() - at));
  survey.finish();
  return survey;
}

struct Expected {
  Finding finding;
  uint32_t first_line;
  uint32_t lines;
};

struct Case {
  const char* name;
  std::string file;
  std::vector<Expected> found;  // and nothing else
};

const std::string kWide(81, 'x');
const std::string kFull(80, 'x');
const std::string kSauce = std::string("SAUCE00") + std::string(121, '\0');

std::vector<Case> cases() {
  return {
      {"PlainDosText", "one\r\ntwo\r\n" + kFull + "\r\n\x01\x02\x1f\r\n", {}},
      {"Empty", "", {}},
      {"TooWideOnLines",
       "ok\r\n" + kWide + "\r\nok\r\n" + kWide + kWide,
       {{Finding::kTooWide, 2, 2}}},
      {"TabAndNul", "a\r\nb\tc\r\nd\0e\r\n\tf"s, {{Finding::kTab, 2, 2}, {Finding::kNul, 3, 1}}},
      {"LoneLfJoinsLines", "a\r\nb\nc\r\nd\r\n", {{Finding::kLoneLf, 2, 1}}},
      {"UnixLineEnds",
       "a\nb\n" + kWide + "\n",
       {{Finding::kUnixLineEnds, 1, 3}, {Finding::kTooWide, 3, 1}}},
      {"LfBeforeTheFirstCrIsAlone", "a\nb\r\n", {{Finding::kLoneLf, 1, 1}}},
      {"Utf8Text", "plain\r\n\xe2\x95\x94\xe2\x95\x90 caf\xc3\xa9\r\n", {{Finding::kUtf8, 2, 1}}},
      // PC box drawing: C9 CD BB is no UTF-8, so the file is no UTF-8 text
      // even where a pair of its bytes happens to be a sequence.
      {"Cp437IsNoUtf8", "\xc9\xcd\xbb\r\n\xc3\xa9\r\n", {}},
      {"OverlongIsNoUtf8", "\xe0\x80\x80\r\n", {}},
      {"AlreadyColoured",
       "\x1b[1;31mone\x1b[0m\r\n\x1b[1;33;44m" + kFull + "\x1b[0m\r\n",
       {{Finding::kAlreadyColoured, 1, 2}, {Finding::kTooWide, 2, 1}}},
      {"OwnEscapesInsideColour",
       "\x1b[1;31ma\x1b[32mb\x1b[0m\r\n",
       {{Finding::kAlreadyColoured, 1, 1}, {Finding::kOwnEscapes, 1, 1}}},
      {"ResetInsideColour",
       "\x1b[1;31ma\x1b[0mb\x1b[0m\r\n",
       {{Finding::kAlreadyColoured, 1, 1},
        {Finding::kOwnEscapes, 1, 1},
        {Finding::kColourReset, 1, 1}}},
      {"FilesOwnEscapes", "a\r\n\x1b[2J\x1b[31mred\r\n", {{Finding::kOwnEscapes, 2, 1}}},
      {"ResetForms",
       "\x1b[m\r\n\x1b[0;31m\r\n\x1b[31;m\r\n\x1b[;1m\r\n\x1b[00m\r\n\x1b[31m\r\n\x1b[10m\r\n",
       {{Finding::kOwnEscapes, 1, 7}, {Finding::kColourReset, 1, 5}}},
      // A wrapper cut short or with text after its reset is the file's own.
      {"WrapperNotWhole",
       "\x1b[1;31ma\x1b[0mx\r\n\x1b[1;mab\x1b[0m\r\n",
       {{Finding::kOwnEscapes, 1, 2}, {Finding::kColourReset, 1, 2}}},
      {"NoColourWithoutTheEscape", "[1;31mtext[0m\r\n", {}},
      {"SauceAfterTheMark", "a\r\nb\r\n\x1a" + kSauce, {{Finding::kSauceRecord, 3, 1}}},
      {"SauceWithComments",
       "a\r\n\x1a"
       "COMNT" +
           std::string(64, ' ') + kSauce,
       {{Finding::kSauceRecord, 2, 1}}},
      {"TheTailIsNoText", "a\r\n\x1a\0\t\x1b\n"s + kWide, {}},
      {"TooShortForSauce", "a\x1aSAUCE00", {}},
      {"ElfExecutable",
       "\x7f"
       "ELF\x02\x01\x01\0\0\0"s,
       {{Finding::kSignature, 1, 1}, {Finding::kNul, 1, 1}}},
      {"PngStopsAtItsMark", "\x89PNG\r\n\x1a\n\0\0"s, {{Finding::kSignature, 1, 1}}},
      {"GifWithoutNul", "GIF89a\x01\x02", {{Finding::kSignature, 1, 1}}},
      {"ZipArchive", "PK\x03\x04\x14", {{Finding::kSignature, 1, 1}}},
  };
}

class Survey : public testing::TestWithParam<Case> {};

TEST_P(Survey, FindsOnly) {
  const Case& c = GetParam();
  for (size_t piece : {size_t(1), size_t(3), size_t(512), c.file.size() + 1}) {
    if (piece == 0) continue;
    TextSurvey survey = surveyed(c.file, piece);
    for (int f = 0; f < int(Finding::kCount); ++f) {
      Expected want{Finding(f), 0, 0};
      for (const Expected& e : c.found)
        if (e.finding == Finding(f)) want = e;
      const FindingSeen& got = survey.seen(Finding(f));
      EXPECT_EQ(got.first_line, want.first_line) << "finding " << f << ", pieces of " << piece;
      EXPECT_EQ(got.lines, want.lines) << "finding " << f << ", pieces of " << piece;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Bulletin, Survey, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& param) {
                           return param.param.name;
                         });

TEST(TextSurvey, CountsLinesAndTextAsTheRunReadsThem) {
  TextSurvey survey = surveyed("ab\r\n\r\ncde\x1ax", 2);
  EXPECT_EQ(survey.lines(), 3u);
  EXPECT_EQ(survey.widest(), 3u);
  EXPECT_EQ(survey.text_length(), 9u);
  EXPECT_TRUE(survey.end_mark());
  EXPECT_FALSE(survey.binary());
}

TEST(TextSurvey, NamesTheBinaryKind) {
  TextSurvey survey = surveyed("MZ\x90\0\x03"s, 512);
  EXPECT_TRUE(survey.binary());
  EXPECT_STREQ(survey.signature(), "an executable (MZ)");
  // Only at the start.
  EXPECT_EQ(surveyed("xMZ\r\n", 512).signature(), nullptr);
}

// The watch on a run's reads: a signature only at the start, a NUL only
// in the text, and from the start again after a seek back.
TEST(NotTextWatch, SeesWhatTheReadsShow) {
  NotTextWatch watch;
  EXPECT_EQ(watch.take(bytes_of("one\r\nMZ"), 7), nullptr);
  EXPECT_STREQ(watch.take(bytes_of("two\0"s), 4), "a NUL byte in its text");
  watch.restart();
  EXPECT_STREQ(watch.take(bytes_of("MZ\x90"), 3), "an executable (MZ)");
  watch.restart();
  EXPECT_EQ(watch.take(bytes_of("a\r\n\x1a\0\0"s), 6), nullptr);
  EXPECT_EQ(watch.take(bytes_of("\0SAUCE00"s), 8), nullptr);
}

// The run's rule: the text up to its first CR or end mark decides.
TEST(LineEndProbe, DecidesAsTheRun) {
  EXPECT_EQ(probed("a\nb\n"), LineEnds::kUnix);
  EXPECT_EQ(probed("a\nb\r\n"), LineEnds::kDos);
  EXPECT_EQ(probed("a b"), LineEnds::kDos);
  EXPECT_EQ(probed("a\x1a\r\n"), LineEnds::kDos);
  EXPECT_EQ(probed("a\nb\x1a\r\n"), LineEnds::kUnix);
  LineEndProbe probe;
  probe.take(bytes_of("a\nb"), 3);
  EXPECT_FALSE(probe.decided());
  probe.take(bytes_of("\r"), 1);
  EXPECT_TRUE(probe.decided());
  EXPECT_EQ(probe.ends(), LineEnds::kDos);
}

}  // namespace
}  // namespace huecoat
