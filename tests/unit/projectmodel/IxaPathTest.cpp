/*
 * Checks the parser that turns path text into move, line, curve and close elements. Each case
 * parses a string, writes the result back in a compact absolute form and compares the two texts.
 * Two kinds of failure are kept apart: a construct that is not understood ends the path but keeps
 * what came before, while a stray character or too much text yields no path at all.
 */
#include "projectmodel/IxaPath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace zorla {
namespace {

std::string num(double v) {
  char buf[32];
  // Six significant digits keep the expected texts short, which is why 10000000 appears as 1e+07
  // in the tables.
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string pt(Point p) { return num(p.x) + "," + num(p.y); }

// A compact, absolute description of a path: "M0,0 L10,10 Z".
std::string describe(const Path& path) {
  std::string out;
  for (const PathElement& e : path.elements()) {
    if (!out.empty()) out += ' ';
    switch (e.kind) {
      case PathElement::Kind::move: out += "M" + pt(e.points[0]); break;
      case PathElement::Kind::line: out += "L" + pt(e.points[0]); break;
      case PathElement::Kind::quad: out += "Q" + pt(e.points[0]) + " " + pt(e.points[1]); break;
      case PathElement::Kind::cubic:
        out += "C" + pt(e.points[0]) + " " + pt(e.points[1]) + " " + pt(e.points[2]);
        break;
      case PathElement::Kind::close: out += "Z"; break;
    }
  }
  return out;
}

// Stands for a refused parse, so that it cannot be confused with an empty path, which describes as
// an empty string.
constexpr const char* kNothing = "<nothing>";

std::string parsed(std::string_view text) {
  auto path = IxaPath::parse(text);
  return path ? describe(*path) : kNothing;
}

struct PathCase {
  const char* text;
  const char* expected;
};

TEST(IxaPath, commands) {
  const PathCase cases[] = {
      {"M0 0 L10 10", "M0,0 L10,10"},
      {"M0,0 10,0 10,10 Z", "M0,0 L10,0 L10,10 Z"},
      {"m10 10 20 0", "M10,10 L30,10"},
      {"M1 1 m1 1 2 0", "M1,1 M2,2 L4,2"},
      {"M0 0 H5 V7 h1 v1", "M0,0 L5,0 L5,7 L6,7 L6,8"},
      {"M1 1 C1 2 3 4 5 6 c1 1 2 2 3 3", "M1,1 C1,2 3,4 5,6 C6,7 7,8 8,9"},
      {"M1 1 Q2 2 3 3 q1 0 2 2", "M1,1 Q2,2 3,3 Q4,3 5,5"},
      {"M1 1 L2 2 3 3 h1 2", "M1,1 L2,2 L3,3 L4,3 L6,3"},
      // After a close the current point is the subpath start.
      {"M5 5 L9 5 z l1 1", "M5,5 L9,5 Z L6,6"},
      {"Z M1 1", "M1,1"},
      {"", ""},
      {" ,\n\t, ", ""},
      {"M0 0\u00a0L1 1\u2028", "M0,0 L1,1"},
  };
  // In "M1 1 m1 1 2 0" the relative move goes to 2,2, and the spare pair after it counts as a
  // relative line, reaching 4,2. A close before any move adds nothing and does not stop the parse.
  for (const auto& c : cases) EXPECT_EQ(parsed(c.text), c.expected) << '"' << c.text << '"';
}

TEST(IxaPath, numberTokens) {
  const PathCase cases[] = {
      {"M-1.5.5 2", "M-1.5,0.5"},
      {"M.5.5.5", "M0.5,0.5"},
      {"M0 0L1-1", "M0,0 L1,-1"},
      {"M1e+2-3", "M100,-3"},
      {"M1E2 .5e1", "M100,5"},
      {"M+1 -2", "M1,-2"},
      {"M0 0 L10000000 -10000000", "M0,0 L1e+07,-1e+07"},
      // Underflow reads as zero; overflow and out-of-range numbers stop the path.
      {"M0 0 L1e-400 2", "M0,0 L0,2"},
      {"M0 0 L1e8 0", "M0,0"},
      {"M0 0 L10000000.5 0", "M0,0"},
      {"M0 0 L1e400 0", "M0,0"},
      // Tokens that do not convert stop the path where they stand.
      {"M0 0 L1e 1", "M0,0"},
      {"M0 0 L- 1", "M0,0"},
      {"M0 0 L1e5e5 1", "M0,0"},
      {"M0 0 L\u00bd 1", "M0,0"},
      {"M0 0 L\u0663 1", "M0,0"},
      // "inf" and "nan" are command letters here, and hex floats split at the "x".
      {"M0 0 Linf 1", "M0,0"},
      {"M0 0 L nan 1", "M0,0"},
      {"M0 0 L0x10 5", "M0,0"},
  };
  // Numbers need no separator where a sign or a second point starts a new one: "M-1.5.5 2" reads
  // as -1.5, .5 and 2. The 2 would begin a line but has no partner, so only the move remains.
  for (const auto& c : cases) EXPECT_EQ(parsed(c.text), c.expected) << '"' << c.text << '"';
}

TEST(IxaPath, stopsAtTheFirstConstructItDoesNotUnderstand) {
  const PathCase cases[] = {
      {"M0 0 A 5 5 0 0 1 10 10", "M0,0"},
      {"M0 0 L1 1 S1 1 2 2", "M0,0 L1,1"},
      {"M0 0 T1 1", "M0,0"},
      {"M0 0 \u03bb 1 1", "M0,0"},
      {"L10 10", ""},
      {"H5 M0 0", ""},
      {"5 5 M0 0", ""},
      {"M0 0 Z 5 5", "M0,0 Z"},
      {"M0 0 L5", "M0,0"},
      {"M0 0 C1 1 2 2 3", "M0,0"},
      {"M0 0 L M1 1", "M0,0"},
      {"M", ""},
  };
  // A command takes effect only with all its numbers: the cubic with five of its six adds nothing.
  // Drawing before the first move stops at once with an empty path, and numbers straight after a
  // close have no command to repeat.
  for (const auto& c : cases) EXPECT_EQ(parsed(c.text), c.expected) << '"' << c.text << '"';
}

TEST(IxaPath, rejectsACharacterThatBeginsNoToken) {
  for (const char* text : {"M0 0 # L1 1", "M0 0 L1 1 \u20ac", "M0 0 L1 1 (", "M0 0 L1 1 \xff", "#"}) {
    EXPECT_EQ(parsed(text), kNothing) << '"' << text << '"';
  }
}

TEST(IxaPath, sizeCapComesFirst) {
  // Blank text is a valid empty path, so exactly at the cap the result is empty, and one more byte
  // can fail only because of the size.
  std::string blank(IxaPath::maxBytes, ' ');
  EXPECT_EQ(parsed(blank), "");
  blank.push_back(' ');
  EXPECT_EQ(parsed(blank), kNothing);
}

}  // namespace
}  // namespace zorla
