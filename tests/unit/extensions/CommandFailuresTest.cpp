// What the three commands print when a file fails: one line naming the file
// that failed and whether it was read as input or written as output, and what
// is wrong in plain words.
#include <gtest/gtest.h>

#include "ExtensionFixtures.h"

namespace zorla {
namespace {

using testing::TempFolder;
using testing::project;
using testing::writeFile;

// Runs the preview, thumbnailer and index commands as separate processes and compares their exit
// status and both output streams with fixed text. Each test walks a table of cases through
// runProgram, so another case is another row. Between them they pin down three results: 0 with the
// usage on standard output for help, 1 with a single line on standard error for a file that
// failed, and 2 with the usage on standard error for wrong arguments.
TEST(CommandFailures, nameTheFileAndSayWhetherInputOrOutputFailed) {
  TempFolder dir;
  const std::string good =
      writeFile(dir / "good.ixa", project(R"("pages":[)" + testing::pageOfRectangles("p", "Home", 2) + "]")).string();
  // This has the project envelope but no page, and the thumbnailer must refuse it with the same
  // reason the other commands give for a bare {}.
  const std::string empty = writeFile(dir / "empty.ixa", project(R"("pages":[])")).string();
  const std::string bad = writeFile(dir / "bad.ixa", "{}").string();
  const std::string text = writeFile(dir / "text.ixa", "plain words").string();
  const std::string missing = (dir / "missing.ixa").string();
  std::filesystem::create_directory(dir / "folder.ixa");
  const std::string folder = (dir / "folder.ixa").string();
  const std::string noFolder = (dir / "absent" / "out.pdf").string();
  // This path runs through good.ixa, a regular file, while noFolder runs through a folder that
  // does not exist. The two must give different reasons for the failed output.
  const std::string underFile = (dir / "good.ixa" / "out.png").string();

  // Plain words: no error domain or code.
  const std::string missingReason = "cannot read the input: the file or its folder does not exist";
  const std::string notRegular = "cannot read the input: choose a regular project file smaller than 50 MB";
  const std::string invalid = "it is not a Zorla project, or it is damaged";
  const std::string notJson = "it is not a project file: its text is not valid JSON (syntax error)";
  const std::string preview = ZORLA_PREVIEW_PROGRAM;
  const std::string thumbnailer = ZORLA_THUMBNAILER_PROGRAM;
  const std::string index = ZORLA_INDEX_PROGRAM;
  const std::string pdf = (dir / "out.pdf").string();
  const std::string png = (dir / "out.png").string();

  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  // The rows for failed output use the good project, so that reading succeeds and the message has
  // to name the output path instead of the input.
  const Case cases[] = {
      {{preview, missing, pdf}, "zorla-preview: " + missing + ": " + missingReason},
      {{preview, folder, pdf}, "zorla-preview: " + folder + ": " + notRegular},
      {{preview, bad, pdf}, "zorla-preview: " + bad + ": not a project that can be previewed: " + invalid},
      {{preview, text, pdf}, "zorla-preview: " + text + ": not a project that can be previewed: " + notJson},
      {{preview, good, noFolder},
       "zorla-preview: " + noFolder + ": cannot write the output: the file or its folder does not exist"},
      {{thumbnailer, "-s", "64", missing, png}, "zorla-thumbnailer: " + missing + ": " + missingReason},
      {{thumbnailer, "-s", "64", empty, png},
       "zorla-thumbnailer: " + empty + ": no thumbnail can be drawn of this input: " + invalid},
      {{thumbnailer, "-s", "64", good, underFile},
       "zorla-thumbnailer: " + underFile + ": cannot write the output: a part of its path is a file, not a folder"},
      {{index, missing}, "zorla-index: " + missing + ": " + missingReason},
      {{index, folder}, "zorla-index: " + folder + ": " + notRegular},
      {{index, bad}, "zorla-index: " + bad + ": not a project: " + invalid},
      {{index, text}, "zorla-index: " + text + ": not a project: " + notJson},
  };
  for (const Case& c : cases) {
    auto run = testing::runProgram(c.args);
    EXPECT_EQ(run.status, 1) << c.line;
    // Comparing the whole stream, with one newline added, also rules out extra warnings or a
    // second line.
    EXPECT_EQ(run.err, c.line + "\n");
    EXPECT_EQ(run.out, "");
  }
  // The rows with a bad input named these two paths as output, so a command that fails on its
  // input must not leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(pdf));
  EXPECT_FALSE(std::filesystem::exists(png));
}

// Runs each program three times: with --help, with --help as an operand after "--", and with an
// unknown option.
TEST(CommandFailures, helpIsUsageOnStandardOutputAndAMistakeIsUsageOnStandardError) {
  struct Case {
    std::string program;
    std::string synopsis;
  };
  const Case cases[] = {
      {ZORLA_PREVIEW_PROGRAM, "usage: zorla-preview FILE OUT.pdf\n"},
      {ZORLA_THUMBNAILER_PROGRAM, "usage: zorla-thumbnailer -s SIZE INPUT OUTPUT.png  (SIZE from 1 to 4096)\n"},
      {ZORLA_INDEX_PROGRAM, "usage: zorla-index [--manifest MANIFEST] FILE\n"},
  };
  for (const Case& c : cases) {
    auto help = testing::runProgram({c.program, "--help"});
    EXPECT_EQ(help.status, 0) << c.program;
    EXPECT_EQ(help.out, c.synopsis);
    EXPECT_EQ(help.err, "");
    // After "--" it is a file name.
    auto file = testing::runProgram({c.program, "--", "--help"});
    // Only a nonzero status is required, because the cause differs: zorla-index has its one
    // operand and lacks the file, while the other two are also short of operands.
    EXPECT_NE(file.status, 0) << c.program;
    EXPECT_EQ(file.out, "");
    auto wrong = testing::runProgram({c.program, "--no-such-option", "a", "b"});
    EXPECT_EQ(wrong.status, 2) << c.program;
    EXPECT_EQ(wrong.err, c.synopsis);
  }
}

}  // namespace
}  // namespace zorla
