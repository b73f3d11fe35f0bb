/*
 * Checks the NRBF reader, the writer and the JSON text form of a float[][][] against each other,
 * using stored streams and streams put together record by record with StreamBuilder. Values must
 * survive bit for bit, and refused input must name both the problem and its byte offset. Those
 * offsets are sums of record sizes: 17 bytes for the header, 33 for the outer array's header, 16
 * for a middle array's and 5 for a reference. The budget tests also rely on shared arrays being
 * stored once but counted at each reference.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "core/nrbf/FloatJagged3.h"
#include "core/nrbf/FloatJagged3Json.h"
#include "core/nrbf/NrbfReader.h"
#include "core/nrbf/NrbfWriter.h"
#include "core/platform/Files.h"
#include "nrbf/StreamBuilder.h"
#include "support/TestEngine.h"

namespace {

std::string DataPath(const std::string& name) { return std::string(INKFIST_SOURCE_DIR) + "/tests/nrbf/data/" + name; }

// A missing file is recorded as a failure and yields no bytes, so the caller goes on. ASSERT_TRUE
// can't be used here, since it returns without a value and this function has to return one.
std::vector<uint8_t> ReadData(const std::string& name) {
  auto b = Files::ReadAll(DataPath(name));
  EXPECT_TRUE(b) << name;
  return b ? *b : std::vector<uint8_t>{};
}

// Line ends at the end of the file are dropped because the tests compare this text exactly with
// Print's result, which has none.
std::string ReadText(const std::string& name) {
  auto b = ReadData(name);
  std::string s(b.begin(), b.end());
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// On a parse error the test is marked as failed with the parser's message and offset, and an empty
// library is returned so that the caller's comparison can still run.
FloatJagged3 FromJson(const std::string& text) {
  FloatJagged3Json::Error e;
  auto g = FloatJagged3Json::Parse(text, e);
  EXPECT_TRUE(g) << e.message << " at " << e.offset;
  return g ? *g : FloatJagged3{};
}

// Streams written by the standard formatter: reading gives their values,
// writing those values gives the same bytes, and the text form is exact.
TEST(Nrbf, ReferenceStreamsRoundTrip) {
  for (const char* name : {"empty_library", "two_sketches", "three_sketches"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> bytes = ReadData(std::string(name) + ".bytes");
    std::string json = ReadText(std::string(name) + ".json");
    NrbfReadResult r = NrbfReader::Read(bytes);
    ASSERT_TRUE(r) << r.error << " at " << r.offset;
    EXPECT_EQ(*r.value, FromJson(json));
    EXPECT_EQ(FloatJagged3Json::Print(*r.value), json);
    // The writer is fed from the parsed text and not from the reader's result, so a mistake made
    // in both reading and writing can't cancel itself out.
    EXPECT_EQ(NrbfWriter::Write(FromJson(json)), bytes);
  }
}

TEST(Nrbf, OtherRootObjectIsNoLibrary) {
  NrbfReadResult r = NrbfReader::Read(ReadData("string_root.bytes"));
  ASSERT_FALSE(r);
  EXPECT_NE(r.error.find("not a float[][][]"), std::string::npos) << r.error;
  // Byte 17 is the first one after the header, where the root object's record starts.
  EXPECT_EQ(r.offset, 17u);

  // A well-formed float[][] root is another object too.
  StreamBuilder s;
  // Each record here is valid by itself; only the nesting depth of the root is wrong, so the
  // refusal has to come from checking the root's type.
  s.Header().Mid(1, 1).Ref(2).Floats(2, {1, 2}).End();
  r = NrbfReader::Read(s.b);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error, "the root object is not a float[][][]");
}

TEST(Nrbf, NullsSingleAndMerged) {
  // {null, {null, {5}, null, null, null}, null, null}
  StreamBuilder s;
  // The null counts must fill each array exactly: 1 null + 1 reference + 2 merged nulls make the 4
  // outer entries, and 1 + 1 + 3 make the 5 of the middle array.
  s.Header().Outer(1, 4).Null().Ref(2).Nulls256(2);
  s.Mid(2, 5).Null().Ref(3).Nulls(3);
  s.Floats(3, {5}).End();
  NrbfReadResult r = NrbfReader::Read(s.b);
  ASSERT_TRUE(r) << r.error << " at " << r.offset;
  EXPECT_EQ(FloatJagged3Json::Print(*r.value), "[null,[null,[5],null,null,null],null,null]");

  // The writer never merges nulls: one null record each, like the formatter.
  StreamBuilder w;
  w.Header().Outer(1, 4).Null().Ref(2).Null().Null();
  w.Mid(2, 5).Null().Ref(3).Null().Null().Null();
  w.Floats(3, {5}).End();
  EXPECT_EQ(NrbfWriter::Write(*r.value), w.b);
}

TEST(Nrbf, SharedArraysKeepTheirIdAndUseUpOne) {
  // {A, A, {}} with A = {{1, 2}}: A is id 2, its second reference still
  // uses up id 3, the empty array is 4, A's float array 5.
  StreamBuilder s;
  s.Header().Outer(1, 3).Ref(2).Ref(2).Ref(4);
  s.Mid(2, 1).Ref(5).Mid(4, 0).Floats(5, {1, 2}).End();

  FloatJagged3 g;
  g.AddOuter();
  g.AddInner(std::vector<float>{1, 2});
  // Makes the second entry refer to the first one instead of holding equal contents. That is what
  // lets the writer emit object id 2 twice.
  g.AddSharedOuter(0);
  g.AddOuter();
  EXPECT_EQ(NrbfWriter::Write(g), s.b);

  NrbfReadResult r = NrbfReader::Read(s.b);
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(FloatJagged3Json::Print(*r.value), "[[[1,2]],[[1,2]],[]]");
  // The two are A and the empty array. The printed text above can't tell sharing from copying, so
  // the stored count is checked as well.
  EXPECT_EQ(r.value->Mids().size(), 2u) << "a shared array is read once, not copied";
  EXPECT_EQ(NrbfWriter::Write(*r.value), s.b);
}

// `sketches` references to one sketch of `points` references to one point
// {1, 2}: a few bytes a reference, three values for every point yielded.
StreamBuilder SharedStream(int32_t sketches, int32_t points) {
  // The middle array and the float array are each written once, after the references to them.
  // Walking the result visits sketches x (1 + 3 x points) values: one entry per sketch, then one
  // entry and two floats per point.
  StreamBuilder s;
  s.Header().Outer(1, sketches);
  for (int32_t i = 0; i < sketches; ++i) s.Ref(2);
  s.Mid(2, points);
  for (int32_t j = 0; j < points; ++j) s.Ref(3);
  s.Floats(3, {1, 2}).End();
  return s;
}

TEST(Nrbf, SharedArraysAreCountedAsOftenAsTheyAreReferenced) {
  // Three sketches of four points: 3 x (1 + 4 x 3) = 39 values.
  const std::vector<uint8_t> bytes = SharedStream(3, 4).b;
  // Offsets of the first outer reference and of the first point reference: 17 + 33 = 50, then 50 +
  // 3 x 5 + 16 = 81, past three references and the middle array's header.
  const size_t kRefs = 17 + 33, kPoints = kRefs + 3 * 5 + 16;
  struct Case {
    size_t budget;
    size_t offset;  // of the reference that crosses, 0 when it reads
  } cases[] = {
      {39, 0},
      {38, kPoints + 3 * 5},  // the last point of the last sketch
      {27, kPoints + 0},      // its first point
      {26, kRefs + 2 * 5},    // the last sketch's own entry
  };
  // Each sketch costs 13 values, so two of them use 26. The third one's own entry makes 27 and its
  // points 30, 33, 36 and 39. A budget of 38 therefore fails at the fourth point reference, byte
  // 96, although the same bytes were already passed twice without trouble.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.budget);
    NrbfReadResult r = NrbfReader::Read(bytes, c.budget);
    if (c.offset == 0) {
      ASSERT_TRUE(r) << r.error;
      EXPECT_EQ(r.values, 39u);
      EXPECT_EQ(FloatJagged3Json::Print(*r.value), "[[[1,2],[1,2],[1,2],[1,2]],[[1,2],[1,2],[1,2],[1,2]],[[1,2],[1,2],[1,2],[1,2]]]");
      continue;
    }
    ASSERT_FALSE(r);
    EXPECT_NE(r.error.find("past its value budget"), std::string::npos) << r.error;
    EXPECT_EQ(r.offset, c.offset) << r.error;
  }
}

TEST(Nrbf, DefaultBudgetTakesRealLibrariesAndRefusesBlowUps) {
  for (const std::string& path : {DataPath("three_sketches.bytes"), std::string(INKFIST_SOURCE_DIR) + "/assets/lastDrawn.bytes"}) {
    SCOPED_TRACE(path);
    std::vector<uint8_t> bytes = *Files::ReadAll(path);
    NrbfReadResult r = NrbfReader::Read(bytes);
    ASSERT_TRUE(r) << r.error;
    EXPECT_LT(r.values, bytes.size()) << "far inside the budget";
  }
  // Sharing within the budget still reads: 20 x 200 points from 1.2 KB.
  NrbfReadResult shared = NrbfReader::Read(SharedStream(20, 200).b);
  ASSERT_TRUE(shared) << shared.error;
  // 601 is one entry for the sketch plus 200 points of 3 values each, which gives 12,020 values in
  // all.
  EXPECT_EQ(shared.values, 20u * 601u);
  EXPECT_EQ(shared.value->Floats().size(), 2u) << "read once, not copied";

  // 2,000 x 2,000 points from 20 KB would walk to 12 million values; the
  // budget runs out in sketch 214 (6,001 values each).
  std::vector<uint8_t> blowUp = SharedStream(2000, 2000).b;
  // The stream takes 20,085 bytes, so its budget is 64 x 20,085 = 1,285,440 values. Sketches 0 to
  // 213 use 214 x 6,001 = 1,284,214 of them, and the remaining 1,226 are too few for sketch 214,
  // counted from zero.
  ASSERT_LT(blowUp.size(), 20100u);
  NrbfReadResult r = NrbfReader::Read(blowUp);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error.find("sketch 214 takes the library past its value budget (at most " +
                         std::to_string(64 * blowUp.size()) + " values"),
            std::string::npos)
      << r.error;
  // For the largest stream accepted, the budget equals the overall limit on values.
  EXPECT_EQ(NrbfReader::ValueBudget(NrbfReader::kMaxStreamBytes), NrbfReader::kMaxValues);
}

TEST(Nrbf, NullRunsCountEveryNullTheyStandFor) {
  // {null x 200, {null x 1000}}: 1,201 entries from 80 bytes.
  StreamBuilder s;
  s.Header().Outer(1, 201).Nulls256(200).Ref(2).Mid(2, 1000).Nulls(1000).End();
  NrbfReadResult r = NrbfReader::Read(s.b);
  ASSERT_TRUE(r) << r.error << " at " << r.offset;
  // 201 outer entries plus 1,000 entries of the middle array. Every null in a run counts as one
  // value, although the run itself is a single short record.
  EXPECT_EQ(r.values, 1201u);
  ASSERT_EQ(r.value->Count(), 201u);
  EXPECT_TRUE(r.value->IsNull(199));
  ASSERT_EQ(r.value->Count(200), 1000u);
  EXPECT_TRUE(r.value->IsNull(200, 999));

  // The budget holds for the lengths they fill, before anything is kept.
  StreamBuilder big;
  // One merged-null record fills the whole array, so the stream stays at 56 bytes however large
  // the length is.
  big.Header().Outer(1, 100000).Nulls(100000).End();
  EXPECT_TRUE(NrbfReader::Read(big.b, 100000));
  r = NrbfReader::Read(big.b, 99999);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error.find("array length 100000 is more than the stream can hold (at most 99999 values"), std::string::npos)
      << r.error;
  // The length field sits at 17 + 10, behind the record type, id, shape and rank. An error there
  // shows that the length itself was refused, before the null run was reached.
  EXPECT_EQ(r.offset, 27u);
  // By default: 64 values a byte.
  EXPECT_FALSE(NrbfReader::Read(big.b));
}

TEST(Nrbf, LoadFileRefusesOversizedFilesUnread) {
  std::string dir = MakeTempDir("nrbf");
  std::string huge = dir + "/huge.bytes";
  // The comma expression creates the empty file first and then yields its path, because
  // resize_file needs a file that exists.
  std::filesystem::resize_file((std::ofstream(huge), huge), NrbfReader::kMaxStreamBytes + 1);  // sparse
  std::string why;
  EXPECT_FALSE(NrbfReader::LoadFile(huge, why));
  EXPECT_EQ(why, "file too large: 1073741825 bytes, more than the 1 GiB a sketch library may have");
  // Neither read nor waited on: a folder, a pipe with no writer, nothing.
  ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
  // Opening a pipe for reading normally waits until a writer appears, so a loader that simply
  // opened it would hang this test instead of failing it.
  for (const std::string& path : {dir, dir + "/pipe", dir + "/missing"}) {
    // Cleared on each pass so that the message from the path before can't satisfy the check.
    why.clear();
    EXPECT_FALSE(NrbfReader::LoadFile(path, why)) << path;
    EXPECT_NE(why.find("cannot read the file"), std::string::npos) << why;
  }
  std::optional<std::vector<uint8_t>> bytes = NrbfReader::LoadFile(DataPath("two_sketches.bytes"), why);
  ASSERT_TRUE(bytes) << why;
  EXPECT_EQ(*bytes, ReadData("two_sketches.bytes"));
  std::filesystem::remove_all(dir);
}

TEST(Nrbf, ReaderTakesForwardReferencesIdGapsAndInlineArrays) {
  // Ids out of order and with gaps, arrays in any order, a float array
  // written where its reference would be, and one float array shared by
  // two sketches.
  StreamBuilder s;
  // The root id is 7, yet float array 40 comes first, before anything refers to it. Inside the
  // root, array 9 stands in place of a reference, and its own two elements follow at once. Array
  // 30 is only written after the root is complete.
  s.Header(7).Floats(40, {3, 4});
  s.Outer(7, 2).Ref(30).Mid(9, 2).Floats(12, {1, 2}).Ref(40);
  s.Mid(30, 1).Ref(40).End();
  NrbfReadResult r = NrbfReader::Read(s.b);
  ASSERT_TRUE(r) << r.error << " at " << r.offset;
  EXPECT_EQ(FloatJagged3Json::Print(*r.value), "[[[3,4]],[[1,2],[3,4]]]");
}

TEST(Nrbf, WriterKeepsFloatBitsAndOddValues) {
  const float odd[] = {-0.0f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                       std::numeric_limits<float>::lowest(), 0.1f, 1e-7f,
                       std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  FloatJagged3 g;
  g.AddOuter();
  g.AddInner(odd);
  g.AddInner(std::vector<float>{1, 2, 3});  // more than two floats
  g.AddInner(std::vector<float>{});         // and none
  NrbfReadResult r = NrbfReader::Read(NrbfWriter::Write(g));
  ASSERT_TRUE(r) << r.error;
  // The data holds a NaN, which is unequal to itself as a float, so this passes only because the
  // comparison isn't a plain float one.
  EXPECT_EQ(*r.value, g);

  // The text form reads back to the same bits for every finite float.
  std::string text = FloatJagged3Json::Print(g);
  EXPECT_EQ(text.substr(text.rfind("0.1")), "0.1,1e-07,Infinity,NaN],[1,2,3],[]]]");
  // The result isn't needed: FromJson itself fails the test if the parser refuses the Infinity and
  // NaN that Print has just written.
  FromJson(text);
  FloatJagged3 finite;
  finite.AddOuter();
  // Only the first six values are finite; the infinity and the NaN are left out.
  finite.AddInner(std::span<const float>(odd, 6));
  EXPECT_EQ(FromJson(FloatJagged3Json::Print(finite)), finite);
}

struct Hostile {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* error;  // a fragment of the message
  size_t offset;
};

std::vector<Hostile> HostileStreams() {
  std::vector<Hostile> cases;
  // Stores a copy of the builder's bytes, so the one builder can be reset and reused for the next
  // case.
  auto add = [&](const char* name, const StreamBuilder& s, const char* error, size_t offset) {
    cases.push_back({name, s.b, error, offset});
  };
  const size_t kOuter = 17 + 33;  // first byte after the header and the root's array header
  StreamBuilder s;

  add("empty input", StreamBuilder{}, "cut short", 0);
  s = {};
  s.Byte(0x53).I32(0);
  add("not a stream", s, "no stream header", 0);
  s = {};
  s.Byte(0).I32(1).I32(-1).I32(2).I32(0).End();
  add("other version", s, "unsupported stream header", 5);
  s = {};
  s.Header(-3).End();
  add("negative root id", s, "bad root object id", 1);
  s = {};
  s.Header().Outer(1, -1).End();
  add("negative length", s, "negative array length", 27);
  s = {};
  s.Header().Outer(1, 0x7fffffff).End();
  add("huge jagged length", s, "more than the stream can hold", 27);
  s = {};
  // 0x40000000 floats of 4 bytes are 2^32 bytes, which wraps to 0 in 32-bit arithmetic and would
  // then seem to fit. The offset skips the reference (5) and the record type and id (5) to reach
  // the length.
  s.Header().Outer(1, 1).Ref(2).Byte(15).I32(2).I32(0x40000000).Byte(11).End();
  add("huge float length", s, "more than the stream holds", kOuter + 5 + 5);
  s = {};
  s.Header().Outer(-1, 0).End();
  add("negative id", s, "bad object id -1", 18);
  s = {};
  s.Header().Outer(1, 1).Ref(2).Mid(2, 0).Mid(2, 0).End();
  add("repeated id", s, "object id 2 used twice", kOuter + 5 + 16 + 1);
  s = {};
  s.Header().Outer(1, 1).Ref(-5).End();
  add("negative reference", s, "bad reference id", kOuter + 1);
  s = {};
  // That object 3 is absent is known only once the stream has ended, yet the error points back to
  // the reference that asked for it.
  s.Header().Outer(1, 2).Ref(2).Ref(3).Mid(2, 0).End();
  add("reference to nothing", s, "object 3, which the stream does not hold", kOuter + 5);
  s = {};
  s.Header(2).Outer(1, 0).End();
  add("missing root", s, "root object 2 is missing", 1);
  s = {};
  // Cycles are caught by the type check at each level: the root is a float[][][], so it can't
  // stand where a float[][] belongs. The next case does the same one level further down.
  s.Header().Outer(1, 1).Ref(1).End();
  add("root contains itself", s, "object 1, which is not a float[][]", kOuter);
  s = {};
  s.Header().Outer(1, 1).Ref(2).Mid(2, 1).Ref(2).End();
  add("array contains itself", s, "object 2, which is not a float array", kOuter + 5 + 16);
  s = {};
  s.Header().Outer(1, 1).Ref(2).Floats(2, {1}).End();
  add("floats where a sketch belongs", s, "which is not a float[][]", kOuter);
  s = {};
  s.Header().Outer(1, 1).Byte(0x50);
  add("unknown record", s, "unknown record type 80", kOuter);
  s = {};
  s.Header().Outer(1, 0).Byte(1).I32(2);
  add("class record", s, "unexpected class with id record", kOuter);
  s = {};
  s.Header().Ref(1).End();
  add("reference outside an array", s, "outside an array", 17);
  s = {};
  s.Header().Outer(1, 2).Nulls256(3).End();
  add("too many nulls", s, "3 nulls for 2 elements left", kOuter);
  s = {};
  s.Header().Outer(1, 2).Nulls(-1).End();
  add("negative null count", s, "negative null count", kOuter + 1);
  s = {};
  s.Header().Outer(1, 1).End();
  add("end inside an array", s, "stream ends inside an array", kOuter);
  s = {};
  s.Header().Outer(1, 0).End().Byte(0);
  add("bytes after the end", s, "bytes after the end", kOuter + 1);
  s = {};
  // Written byte by byte to get a different shape. The shape byte follows the record type (1) and
  // the id (4): 17 + 5 = 22.
  s.Header().Byte(7).I32(1).Byte(2).I32(2).I32(1).I32(1).Byte(7).Byte(11).End();
  add("rectangular array", s, "shape 2", 22);
  s = {};
  s.Header().Byte(7).I32(1).Byte(1).I32(1).I32(1).Byte(7).Byte(8).Null().End();
  add("array of doubles", s, "another type than float", 32);
  s = {};
  s.Header().Outer(1, 1).Ref(2).Byte(15).I32(2).I32(1).Byte(6).I32(0).End();
  add("int array", s, "primitive type 6", kOuter + 5 + 9);
  s = {};
  // The nested array is written in place and not referenced, so its own record is the place
  // reported.
  s.Header().Outer(1, 1).Outer(2, 0).End();
  add("float[][][] inside the root", s, "array in place of a float[][]", kOuter);
  return cases;
}

TEST(Nrbf, HostileStreamsAreRefusedWithWhatAndWhere) {
  for (const Hostile& h : HostileStreams()) {
    SCOPED_TRACE(h.name);
    NrbfReadResult r = NrbfReader::Read(h.bytes);
    // ASSERT stops at the first case that is wrongly accepted, as its error and offset would mean
    // nothing.
    ASSERT_FALSE(r);
    EXPECT_NE(r.error.find(h.error), std::string::npos) << r.error;
    EXPECT_EQ(r.offset, h.offset) << r.error;
  }
}

TEST(Nrbf, EveryCutOfAStreamIsRefused) {
  std::vector<uint8_t> bytes = ReadData("three_sketches.bytes");
  // Runs from the empty prefix up to one byte short of the whole stream, so cuts fall inside every
  // record and field.
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
    NrbfReadResult r = NrbfReader::Read(cut);
    ASSERT_FALSE(r) << "cut at " << n;
    // Either the cut itself, or a length field that promises more bytes.
    EXPECT_LE(r.offset, n) << r.error;
    EXPECT_TRUE(r.error.find("cut short") != std::string::npos || r.error.find("more than the stream") != std::string::npos)
        << r.error;
  }
}

TEST(FloatJagged3Json, RefusesOtherShapes) {
  struct Case {
    const char* text;
    const char* error;
    size_t offset;
  } cases[] = {
      {"", "expected a list of sketches", 0},
      {"{}", "expected a list of sketches", 0},
      {"[[1,2]]", "expected a point", 2},
      {"[[[1,2]]", "',' or ']' after a sketch", 8},
      {"[[[1,\"a\"]]]", "expected a number", 5},
      {"[[[1e39]]]", "too large for a 32-bit float", 3},
      {"[[[01]]]", "may not start with 0", 3},
      {"[[[1.]]]", "digits after '.'", 3},
      {"[[[[1]]]]", "expected a number", 3},
      {"[] x", "text after the end", 3},
      {"[[[1,]]]", "expected a number", 5},
  };
  // Offsets count characters from the start of the text. A number out of range is reported where
  // it begins, so 1e39 gives 3 and not the place of its exponent, while an unclosed list is
  // reported at the end of the text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FloatJagged3Json::Error e;
    EXPECT_FALSE(FloatJagged3Json::Parse(c.text, e));
    EXPECT_NE(e.message.find(c.error), std::string::npos) << e.message;
    EXPECT_EQ(e.offset, c.offset) << e.message;
  }
  FloatJagged3Json::Error e;
  // Blanks are allowed around every token and the exponent may be written with E. 1E-50 lies below
  // the smallest float above zero, so it reads as 0 and isn't refused.
  auto g = FloatJagged3Json::Parse(" [ null , [ null , [ -2.5e1 , 1E-50 ] ] ]\n", e);
  ASSERT_TRUE(g) << e.message;
  EXPECT_EQ(FloatJagged3Json::Print(*g), "[null,[null,[-25,0]]]");
}

TEST(FloatJagged3Json, LongNumbersReadAsTheirValue) {
  // 450 digits take the written digits and exponents far past the range of a double, so neither
  // part can be judged alone. In the fourth case 25 x 10^-452 x 10^451 gives 2.5; in the seventh,
  // 7 x 10^450 x 10^-451 gives 0.7.
  const std::string zeros(450, '0');
  struct Case {
    std::string text;
    float value;  // NaN: refused as too large
  } cases[] = {
      {"1." + zeros, 1},
      {"-0." + zeros, -0.0f},
      {"0." + zeros + "1", 0},  // rounds to zero, as short tiny numbers do
      {"0." + zeros + "25e451", 2.5f},
      {"1" + zeros + "e-450", 1},
      {"1e" + zeros + "7", 1e7f},
      {"-7" + zeros + "E-00" + zeros + "451", -0.7f},
      // 2^24 + 1 lies halfway between two floats: even wins, unless a
      // digit far down says it is above half.
      {"16777217." + zeros, 16777216},
      {"16777217." + zeros + "1", 16777218},
      {"1" + zeros, std::numeric_limits<float>::quiet_NaN()},
      {"1" + zeros + "e+0" + zeros + "1", std::numeric_limits<float>::quiet_NaN()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 12) + "... " + std::to_string(c.text.size()) + " characters");
    FloatJagged3Json::Error e;
    auto g = FloatJagged3Json::Parse("[[[" + c.text + "]]]", e);
    if (std::isnan(c.value)) {
      ASSERT_FALSE(g);
      EXPECT_EQ(e.message, "number too large for a 32-bit float");
      EXPECT_EQ(e.offset, 3u);
      continue;
    }
    ASSERT_TRUE(g) << e.message;
    float f = g->At(0, 0)[0];
    // Compared as bytes because -0 and 0 are equal as floats, and the second case must keep its
    // sign.
    EXPECT_EQ(std::memcmp(&f, &c.value, 4), 0) << f;
  }
}

TEST(FloatJagged3Json, PrintHandsOnTheTextInBoundedPieces) {
  // 2,000 points shared by 40 sketches: 16 KB of stream, about 400 KB of text.
  NrbfReadResult r = NrbfReader::Read(SharedStream(40, 2000).b);
  ASSERT_TRUE(r) << r.error;
  const std::string whole = FloatJagged3Json::Print(*r.value);
  std::string joined;
  size_t pieces = 0, largest = 0;
  // Views are only used during the call: each piece is copied into joined before the sink returns.
  EXPECT_TRUE(FloatJagged3Json::Print(*r.value, [&](std::string_view piece) {
    ++pieces;
    largest = std::max(largest, piece.size());
    joined += piece;
    return true;
  }));
  EXPECT_EQ(joined, whole);
  // With the limit on piece size checked below, this shows that the text really arrived in several
  // parts and not as one string.
  EXPECT_GT(pieces, whole.size() / FloatJagged3Json::kPieceBytes);
  EXPECT_LE(largest, FloatJagged3Json::kPieceBytes);

  // A sink that refuses stops the printing at once.
  pieces = 0;
  // The comma expression counts the call and then returns false, so a count of 1 proves that the
  // sink wasn't called again after refusing.
  EXPECT_FALSE(FloatJagged3Json::Print(*r.value, [&](std::string_view) { return ++pieces, false; }));
  EXPECT_EQ(pieces, 1u);
  // Even an empty library hands the sink some text, so a refusal is reported here too.
  EXPECT_FALSE(FloatJagged3Json::Print(FloatJagged3{}, [](std::string_view) { return false; }));
}

}  // namespace
