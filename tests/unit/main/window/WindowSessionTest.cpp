/*
 * Tests how a window's session is created, written as a JSON record and read back. record() writes
 * four keys in every case and adds the optional ones that are set; fromRecord() reverses this.
 * Reading is strict about the session id alone: without a valid one there is no session, while any
 * other missing or mistyped key falls back to its default.
 */
#include "main/window/WindowSession.h"

#include <gtest/gtest.h>

#include "projectmodel/Uuid.h"

namespace zorla {
namespace {

constexpr const char* kId = "0F8FAD5B-D9CB-469F-A165-70867728950E";

// The search for the letters a to f proves the id upper case, since isValid() also has to accept
// lower case for stored ids. The last check joins the optionals with "or", so it fails if even one
// of them is set.
TEST(WindowSessionTest, freshSessionHasNewUpperCaseIdAndDefaults) {
  WindowSession a = WindowSession::fresh();
  WindowSession b = WindowSession::fresh();
  EXPECT_TRUE(Uuid::isValid(a.sessionId));
  EXPECT_EQ(a.sessionId.find_first_of("abcdef"), std::string::npos);
  EXPECT_NE(a.sessionId, b.sessionId);
  EXPECT_TRUE(a.dirty);
  EXPECT_FALSE(a.reopenFromFile);
  EXPECT_FALSE(a.shareLive);
  EXPECT_FALSE(a.documentId || a.file || a.frame || a.fingerprint || a.tabGroup);
}

// Unset optionals are left out of the record, not written as null.
TEST(WindowSessionTest, recordOfBareSessionHasExactlyFourKeys) {
  WindowSession s(kId);
  json::Object record = s.record();
  EXPECT_EQ(record, (json::Object{{"sessionId", kId}, {"dirty", true}, {"reopenFromFile", false}, {"shareLive", false}}));
}

TEST(WindowSessionTest, recordCarriesPresentFieldsAndFileAsPath) {
  WindowSession s(kId, "doc-1", std::filesystem::path("/home/a/Board.ixa"), false, "{{1, 2}, {3, 4}}", true,
                  std::string(64, 'a'));
  s.shareLive = true;
  s.tabGroup = kId;
  json::Object record = s.record();
  // The four constant keys plus documentId, file, frame, fingerprint and tabGroup make nine.
  EXPECT_EQ(record.size(), 9u);
  EXPECT_EQ(record.at("file"), "/home/a/Board.ixa");
  EXPECT_EQ(record.at("dirty"), false);
  EXPECT_EQ(record.at("reopenFromFile"), true);
  EXPECT_EQ(record.at("shareLive"), true);
  auto back = WindowSession::fromRecord(record);
  // Equality over the whole session catches a field that is written but not read back, or the
  // reverse.
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);
}

// The ids are missing, malformed, a number, and one digit short in the last group; the final text
// is an array instead of an object.
TEST(WindowSessionTest, readingSkipsRecordsWithoutUsableSessionId) {
  for (const auto* text : {R"({"dirty":false})", R"({"sessionId":"not-a-uuid"})", R"({"sessionId":42})",
                           R"({"sessionId":"0F8FAD5B-D9CB-469F-A165-70867728950"})", R"(["x"])"}) {
    auto value = json::parse(text);
    ASSERT_TRUE(value) << text;
    EXPECT_FALSE(WindowSession::fromRecord(*value)) << text;
  }
}

// The id is kept exactly as stored, though fresh() makes upper-case ones; changing its case on
// reading would alter the identity that was saved.
TEST(WindowSessionTest, readingKeepsLowerCaseIdAndDefaultsEveryOtherKey) {
  auto s = WindowSession::fromRecord(json::Object{{"sessionId", "0f8fad5b-d9cb-469f-a165-70867728950e"}});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->sessionId, "0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_TRUE(s->dirty);
  EXPECT_FALSE(s->reopenFromFile);
  EXPECT_FALSE(s->shareLive);
  EXPECT_FALSE(s->documentId || s->file || s->frame || s->fingerprint || s->tabGroup);
}

// Nothing is converted: the text "false" does not make dirty false, and the number 1 does not make
// reopenFromFile true. One bad value does not discard the rest of the record, and unknown keys are
// ignored.
TEST(WindowSessionTest, wrongTypesCountAsMissing) {
  auto s = WindowSession::fromRecord(json::Object{{"sessionId", kId},
                                                  {"dirty", "false"},
                                                  {"reopenFromFile", 1},
                                                  {"shareLive", "true"},
                                                  {"documentId", 7},
                                                  {"file", false},
                                                  {"frame", json::Array{}},
                                                  {"fingerprint", nullptr},
                                                  {"tabGroup", json::Object{}},
                                                  {"unknown", "ignored"}});
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->dirty);
  EXPECT_FALSE(s->reopenFromFile);
  EXPECT_FALSE(s->shareLive);
  EXPECT_FALSE(s->documentId || s->file || s->frame || s->fingerprint || s->tabGroup);
}

// Reading does not check that the file exists, that the frame can be parsed or that the
// fingerprint has a full length, so code that uses these values has to cope with bad ones.
TEST(WindowSessionTest, readingTakesTextsAsTheyAre) {
  auto s = WindowSession::fromRecord(json::Object{{"sessionId", kId},
                                                  {"file", "/no/such/file.ixa"},
                                                  {"frame", "not a frame"},
                                                  {"fingerprint", "short"},
                                                  {"documentId", ""}});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->file, std::filesystem::path("/no/such/file.ixa"));
  EXPECT_EQ(s->frame, "not a frame");
  EXPECT_EQ(s->fingerprint, "short");
  EXPECT_EQ(s->documentId, "");
}

}  // namespace
}  // namespace zorla
