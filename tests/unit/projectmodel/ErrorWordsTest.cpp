// Errors in the words people read: sentences without the error's domain and
// code, and the file they are about.
#include "projectmodel/ErrorWords.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "projectmodel/IxaError.h"
#include "projectmodel/ProjectFileSafety.h"

namespace zorla {
namespace {

TEST(ErrorWordsTest, everyKindOfErrorReadsAsPlainSentences) {
  const std::pair<Error, std::string> cases[] = {
      {Error::posix(ENOENT), "The file or its folder does not exist."},
      {Error::posix(EPERM), "You do not have permission to use this file or its folder."},
      {Error::posix(EACCES), "You do not have permission to use this file or its folder."},
      {Error::posix(ENOSPC), "There is no room left on the disk."},
      {Error::posix(EROFS), "The disk it is on can only be read."},
      // Others keep the system's own text, as a sentence.
      {Error::posix(EBUSY), "Device or resource busy."},
      {Error::json("syntax error"), "It is not a project file: its text is not valid JSON (syntax error)."},
      {Error::json(""), "It is not a project file: its text is not valid JSON."},
      {IxaError::invalid(), "It is not a Zorla project, or it is damaged."},
      {Error::own(IxaError::envelopeDomain, 2), "It is not a Zorla project, or it is damaged."},
      // An own error's domain is its sentence; one without a full stop gets one.
      {ProjectFileSafety::notRegularError(), "Choose a regular project file smaller than 50 MB."},
      {Error::own("Broken", 7), "Broken."},
      {Error::own("", 7), "Something went wrong."},
      {Error{"The importer plug-in could not be loaded.", 2, "libx.so: cannot open shared object file"},
       "The importer plug-in could not be loaded. (libx.so: cannot open shared object file)"},
  };
  for (const auto& [error, sentence] : cases) {
    EXPECT_EQ(ErrorWords::reason(error), sentence) << error.domain << " " << error.code;
    EXPECT_EQ(ErrorWords::reason(error).find("error " + std::to_string(error.code)), std::string::npos);
  }
}

TEST(ErrorWordsTest, theFileIsNamedWithItsFolderAndAToolsClauseFollowsAColon) {
  EXPECT_EQ(ErrorWords::aboutFile("/home/ann/Plans/Board.ixa", Error::posix(ENOENT)),
            "\u201CBoard.ixa\u201D in /home/ann/Plans: The file or its folder does not exist.");
  EXPECT_EQ(ErrorWords::aboutFile("Board.ixa", IxaError::invalid()),
            "\u201CBoard.ixa\u201D: It is not a Zorla project, or it is damaged.");
  EXPECT_EQ(ErrorWords::clause(Error::posix(ENOENT)), "the file or its folder does not exist");
  // A word in capitals keeps them.
  EXPECT_EQ(ErrorWords::clause(Error::own("PNG data is damaged.", 1)), "PNG data is damaged");
}

}  // namespace
}  // namespace zorla
