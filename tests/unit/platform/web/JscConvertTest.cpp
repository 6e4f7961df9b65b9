// Replies cross to the page as engine values: small ones read from JSON text,
// long texts as they are. Either way the page must get exactly what was sent.
#include "platform/web/JscConvert.h"

#include <gtest/gtest.h>

#include <string>

namespace zorla {
namespace {

namespace json = zorla::json;

class JscConvertTest : public ::testing::Test {
 protected:
  GRef<JSCContext> context_ = GRef<JSCContext>::adopt(jsc_context_new());

  json::Value roundTrip(const json::Value& value) {
    auto made = JscConvert::toJsc(context_.get(), value);
    EXPECT_TRUE(made);
    auto back = JscConvert::toJson(made.get());
    EXPECT_TRUE(back && back->has_value());
    return back && back->has_value() ? **back : json::Value();
  }

  // What a page script sees of `value`, as the script's own JSON text.
  std::string seen(const json::Value& value, const char* script) {
    auto made = JscConvert::toJsc(context_.get(), value);
    jsc_context_set_value(context_.get(), "reply", made.get());
    auto result = GRef<JSCValue>::adopt(jsc_context_evaluate(context_.get(), script, -1));
    g_autofree char* text = jsc_value_to_string(result.get());
    return text ? text : "";
  }
};

// Quotes, backslashes, line breaks, letters outside ASCII and a NUL.
std::string piece() {
  std::string piece = "{\"name\": \"Caf\xC3\xA9 \\\\ line\\nbreak\"}\n\t\xE2\x82\xAC";
  piece.push_back('\0');
  return piece;
}

// The piece over and over, past the length that is handed over as it is.
std::string longText() {
  std::string text;
  while (text.size() < 200 * 1024) text += piece();
  return text;
}

TEST_F(JscConvertTest, everyKindOfValueArrivesUnchanged) {
  const std::string text = longText();
  const json::Value cases[] = {
      json::Value(nullptr),
      *json::parse(R"({"kind":"file","explicitOpen":true,"count":3,"ratio":0.25,"names":["a","b"],"none":null})"),
      json::Value(json::String(text)),
      json::Object{{"kind", "file"}, {"raw", text}, {"explicitOpen", false}},
      json::Object{{"outer", json::Object{{"list", json::Array{1, "x", text, json::Object{{"deep", text}}, nullptr}}}},
                   {"small", json::Array{1.5, true, "y"}}},
  };
  for (const auto& value : cases) {
    EXPECT_EQ(roundTrip(value), value) << json::serialize(value).substr(0, 200);
  }
}

TEST_F(JscConvertTest, thePageReadsALongTextWithItsEveryCharacter) {
  const std::string text = longText();
  const json::Value reply = json::Object{{"kind", "file"}, {"raw", text}, {"n", 7}};
  // Every character of a piece is one UTF-16 unit; its last is the NUL.
  const std::string one = piece();
  const auto units = static_cast<std::size_t>(g_utf8_strlen(one.data(), static_cast<gssize>(one.size() - 1))) + 1;
  const std::size_t length = text.size() / one.size() * units;
  const std::string script = "JSON.stringify([reply.kind, reply.n, reply.raw.length, reply.raw.charCodeAt(" +
                             std::to_string(units - 1) + "), reply.raw.slice(0, 14)])";
  EXPECT_EQ(seen(reply, script.c_str()), "[\"file\",7," + std::to_string(length) + ",0,\"{\\\"name\\\": \\\"Caf\u00e9\"]");
}

}  // namespace
}  // namespace zorla
