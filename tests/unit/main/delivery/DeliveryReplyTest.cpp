// The page's delivery reply and the shared file's name.
#include <gtest/gtest.h>

#include <string>

#include "main/delivery/DeliveryReply.h"
#include "projectmodel/Base64.h"

namespace zorla {
namespace {

// Each field is a json::Value rather than a string, so a row can put a number or an array where
// the page should send text. The three keys are always set; a case that lacks one erases it from
// the result.
json::Object reply(json::Value name, json::Value mime, json::Value data) {
  return json::Object{{"name", std::move(name)}, {"mime", std::move(mime)}, {"data", std::move(data)}};
}

TEST(DeliveryReplyTest, refusesEveryMalformedReplyAsAnInvalidDocument) {
  const std::string pdf = Base64::encode("%PDF-1.4 x");
  json::Object withoutName = reply("Board", "application/pdf", json::Value(pdf));
  withoutName.erase("name");
  json::Object withoutData = reply("Board", "application/pdf", json::Value(pdf));
  withoutData.erase("data");
  struct Row {
    const char* name;
    // Empty stands for a page call that came back without a value, which is not the same as a JSON
    // value of the wrong kind.
    std::optional<json::Value> value;
  };
  // From "no name" on, each row spoils one field and leaves the other two valid, so the refusal
  // can come from nothing else.
  const Row rows[] = {
      {"undefined", std::nullopt},
      {"a string", json::Value("Board")},
      {"an array", json::Value(json::Array{"Board", "application/pdf", pdf})},
      {"no name", json::Value(withoutName)},
      {"a number for a name", json::Value(reply(7, "application/pdf", json::Value(pdf)))},
      {"no such MIME type", json::Value(reply("Board", "image/jpeg", json::Value(pdf)))},
      {"a MIME type in capitals", json::Value(reply("Board", "Application/PDF", json::Value(pdf)))},
      {"no data", json::Value(withoutData)},
      {"data as an array", json::Value(reply("Board", "application/pdf", json::Array{1, 2}))},
      {"Base64 with a line break", json::Value(reply("Board", "application/pdf", json::Value(pdf.substr(0, 4) + "\n" + pdf.substr(4))))},
      {"Base64 with a space", json::Value(reply("Board", "application/pdf", json::Value(pdf.substr(0, 4) + " " + pdf.substr(4))))},
      {"not Base64", json::Value(reply("Board", "application/pdf", "%PDF-1.4"))},
  };
  for (const auto& row : rows) {
    auto checked = DeliveryReply::check(row.value);
    ASSERT_FALSE(checked) << row.name;
    // The rows share one error and code 1: the caller learns that the reply was bad, not which
    // part.
    EXPECT_EQ(checked.error(), Error::own("The editor returned an invalid document.", 1)) << row.name;
  }
}

TEST(DeliveryReplyTest, dataOfExactlyTheLimitIsRefusedThoughItDecodes) {
  // 'A' belongs to the Base64 alphabet, so the length is what gets this refused. The limit counts
  // encoded characters, not decoded bytes, and is exclusive.
  std::string data(DeliveryReply::kDataLimit, 'A');
  auto checked = DeliveryReply::check(json::Value(reply("Board", "image/png", json::Value(std::move(data)))));
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().code, 1);
}

TEST(DeliveryReplyTest, aValidReplyIsDecodedAndOtherKeysIgnored) {
  for (const char* mime : {"application/pdf", "image/png", "application/vnd.zorla.project+json"}) {
    // The length 6 is given because the literal holds a zero byte: without it the string would
    // stop after "\x89PNG", 4 bytes, and the test would miss data lost behind a zero.
    auto value = reply("My Board", mime, json::Value(Base64::encode(std::string("\x89PNG\0\x01", 6))));
    value["extra"] = json::Array{1};
    auto checked = DeliveryReply::check(json::Value(value));
    ASSERT_TRUE(checked) << mime;
    EXPECT_EQ(checked.value().name, "My Board");
    // The same bytes pass under three types, so the check does not compare the content with the
    // type.
    EXPECT_EQ(checked.value().mime, mime);
    EXPECT_EQ(checked.value().bytes, std::string("\x89PNG\0\x01", 6));
  }
  // No bytes at all is still a reply; what they must be is the receiver's call.
  auto empty = DeliveryReply::check(json::Value(reply("", "application/pdf", "")));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty.value().bytes, "");
}

TEST(DeliveryReplyTest, sharedFileNamesKeepTheLastComponentLessItsExtension) {
  struct Row {
    // A std::string and not a const char*, since two rows carry a zero byte inside the name.
    std::string name;
    const char* mime;
    const char* file;
  };
  // "folder/sub/Q3.Board.final" gives "Q3.Board.final", loses ".final" and gains ".pdf" from the
  // type. A single leading dot starts no extension, so ".pdf" becomes ".pdf.pdf". A slash or zero
  // byte left in the name turns into "-", and an empty name falls back to "Zorla".
  const Row rows[] = {
      {"folder/sub/Q3.Board.final", "application/pdf", "Q3.Board.pdf"},
      {"/abs/path/Board.pdf", "image/png", "Board.png"},
      {"No Extension", "application/vnd.zorla.project+json", "No Extension.ixa"},
      {"", "application/pdf", "Zorla.pdf"},
      {".pdf", "application/pdf", ".pdf.pdf"},
      {"trailing/", "image/png", "trailing.png"},
      {"/", "application/pdf", "-.pdf"},
      {"..", "application/pdf", "..pdf"},
      {".hidden", "image/png", ".hidden.png"},
      {std::string("up/bad\0name.svg", 15), "application/pdf", "bad-name.pdf"},
      {std::string("\0", 1), "image/png", "-.png"},
      {"Sharing", "application/vnd.zorla.project+json", "Sharing.ixa"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(DeliveryReply::shareFileName(row.name, row.mime), row.file) << row.name;
  }
}

}  // namespace
}  // namespace zorla
