// Well-formedness as the export group judges an exported SVG.
#include <gtest/gtest.h>

#include "main/selftest/SmokeXml.h"

namespace zorla {
namespace {

TEST(SmokeXmlTest, judgesWellFormednessOnly) {
  struct Case {
    const char* bytes;
    bool wellFormed;
  };
  // An entity counts as well formed only if it is known: n is declared in the document's own DTD,
  // undefined is not. Two root elements and empty input fail as well, while elements no SVG schema
  // was consulted for pass.
  const Case cases[] = {
      {R"(<svg xmlns="http://www.w3.org/2000/svg"><text>a &amp; b</text></svg>)", true},
      {R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY n "x">]><svg>&n;</svg>)", true},
      {"<svg><g></svg>", false},
      {"<svg>a & b</svg>", false},
      {"<svg>&undefined;</svg>", false},
      {"<svg/><svg/>", false},
      {"", false},
      {"not xml at all", false},
  };
  for (const auto& c : cases) EXPECT_EQ(SmokeXml::wellFormed(c.bytes), c.wellFormed) << c.bytes;
}

}  // namespace
}  // namespace zorla
