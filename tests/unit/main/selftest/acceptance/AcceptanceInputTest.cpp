// The acceptance run's mouse, key and wheel helpers hand the event to the synthetic
// input port for the window's web view, and end the run when it cannot be
// sent.
#include <gtest/gtest.h>

#include "main/menus/MenuModel.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "tests/unit/main/StudioFixture.h"

namespace zorla {
namespace {

using testing::StudioFixture;

// Launching in the constructor means that the window and the self-test run exist before a test
// body starts. GoogleTest builds a new fixture for each test, so recorded events do not carry
// over.
struct Input : ::testing::Test {
  Input() { f.launch(); }
  StudioFixture f;
};

TEST_F(Input, eventsGoToTheWindowsWebViewAsGiven) {
  // The coordinates differ and one has a fraction, so swapped or rounded values would show up
  // below.
  EXPECT_TRUE(f.selfTestRun().mouse(f.window(), MouseEventType::leftDragged, 12.5, 40, MenuModifier::kOption));
  EXPECT_TRUE(f.selfTestRun().key(f.window(), "\x19", 48, MenuModifier::kShift));
  ASSERT_EQ(f.input.mice.size(), 1u);
  // Compares addresses: the event must name this window's own view, not merely an equal one.
  EXPECT_EQ(f.input.mice[0].view, &f.window().web());
  EXPECT_EQ(f.input.mice[0].type, MouseEventType::leftDragged);
  EXPECT_EQ(f.input.mice[0].x, 12.5);
  EXPECT_EQ(f.input.mice[0].y, 40);
  EXPECT_EQ(f.input.mice[0].modifiers, MenuModifier::kOption);
  ASSERT_EQ(f.input.keys.size(), 1u);
  EXPECT_EQ(f.input.keys[0].view, &f.window().web());
  // The back tab character arrives unchanged along with key code 48; choosing a desktop key for it
  // is not the helper's job.
  EXPECT_EQ(f.input.keys[0].characters, "\x19");
  EXPECT_EQ(f.input.keys[0].keyCode, 48);
  EXPECT_EQ(f.input.keys[0].modifiers, MenuModifier::kShift);
  EXPECT_TRUE(f.selfTestRun().scroll(f.window(), 300, 200.5, -1, MenuModifier::kCommand));
  ASSERT_EQ(f.input.scrolls.size(), 1u);
  EXPECT_EQ(f.input.scrolls[0].view, &f.window().web());
  EXPECT_EQ(f.input.scrolls[0].x, 300);
  EXPECT_EQ(f.input.scrolls[0].y, 200.5);
  // The sign has to survive, as it carries the wheel's direction.
  EXPECT_EQ(f.input.scrolls[0].value, -1);
  EXPECT_EQ(f.input.scrolls[0].modifiers, MenuModifier::kCommand);
  // No exit status means that successful events leave the run going.
  EXPECT_EQ(f.app.exitStatus, std::nullopt);
}

TEST_F(Input, anEventThatCannotBeSentEndsTheRun) {
  enum class Kind { mouse, key, wheel };
  struct Case {
    Kind kind;
    // Tells the two ways of failing apart: a port that reports an error, and no port at all. Both
    // must end the run with the same line.
    bool withoutPort;
    const char* line;
  };
  for (const Case c : {Case{Kind::mouse, false, "Native smoke failed: mouse event\n"},
                       Case{Kind::key, false, "Native smoke failed: key event\n"},
                       Case{Kind::wheel, false, "Native smoke failed: wheel event\n"},
                       Case{Kind::mouse, true, "Native smoke failed: mouse event\n"},
                       Case{Kind::key, true, "Native smoke failed: key event\n"},
                       Case{Kind::wheel, true, "Native smoke failed: wheel event\n"}}) {
    // All six cases share one studio. Without these resets the error text would pile up and break
    // the exact comparison, and an exit status of 1 from the previous case would satisfy the check
    // by itself.
    f.app.errors.clear();
    f.app.exitStatus.reset();
    f.input.failure = Error::own("Synthetic input needs an X11 display with the XTest extension.", 1);
    // Assigned in every round, so the port is set or removed for each case regardless of the one
    // before. With a null port the failure prepared above plays no part.
    f.studio->services().input = c.withoutPort ? nullptr : &f.input;
    const bool goesOn = c.kind == Kind::mouse ? f.selfTestRun().mouse(f.window(), MouseEventType::leftDown, 1, 2)
                        : c.kind == Kind::key ? f.selfTestRun().key(f.window(), "a", 0)
                                              : f.selfTestRun().scroll(f.window(), 1, 2, 1, MenuModifier::kCommand);
    EXPECT_FALSE(goesOn) << c.line;
    // The line names only the kind of event; the port's own error text is not part of it.
    EXPECT_EQ(f.app.errors, c.line);
    EXPECT_EQ(f.app.exitStatus, 1);
  }
}

}  // namespace
}  // namespace zorla
