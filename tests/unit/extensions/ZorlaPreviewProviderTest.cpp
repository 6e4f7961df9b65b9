// The preview provider through its API: real project files in, a PDF reply
// read back with poppler, and the log line through an injected sink.
#include <poppler.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include "ExtensionFixtures.h"
#include "extensions/preview/ZorlaPreviewProvider.h"
#include "projectmodel/ErrorWords.h"
#include "projectmodel/IxaError.h"
#include "projectmodel/ProjectFileSafety.h"

namespace zorla {
namespace {

using testing::TempFolder;
using testing::pageOfRectangles;
using testing::project;
using testing::writeFile;

// Runs the preview provider in process and the preview program as a child process, on project
// files written to a temporary folder. Replies go back through poppler, so page count, title,
// creator and page size are read from the PDF and not taken from the provider's word. This sink
// collects log lines under a mutex, because requests served at the same time may log at the same
// time. The program is judged by its exit status, its error text and what it leaves on disk.
class RecordingSink final : public LogSink {
 public:
  void log(const LogEntry& entry) override {
    std::lock_guard lock(mutex_);
    // Joining the three fields lets one string comparison check them all. It also copies the text,
    // so nothing refers to the entry after the call.
    lines_.push_back(std::string(entry.subsystem) + "|" + std::string(entry.category) + "|" +
                     std::string(entry.message));
  }
  std::vector<std::string> lines() const {
    // Returns a copy made under the lock, so a caller can index it while other threads go on
    // logging.
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  // Mutable because the const reader has to lock it too.
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// The facts are plain copies, so they stay valid after the poppler objects are gone. Sizes are in
// points, in page order.
struct PdfFacts {
  int pages = 0;
  std::string title;
  std::string creator;
  std::vector<std::pair<double, double>> sizes;
};

PdfFacts readPdf(const std::string& bytes) {
  // g_bytes_new copies the data, so the string passed in need not outlive the document.
  GBytes* data = g_bytes_new(bytes.data(), bytes.size());
  GError* error = nullptr;
  PopplerDocument* document = poppler_document_new_from_bytes(data, nullptr, &error);
  // The document holds its own reference to the bytes, so this one can go before the result is
  // checked, which covers the failing path too.
  g_bytes_unref(data);
  if (!document) {
    // Copied before g_clear_error frees the message that the exception needs.
    std::string message = error ? error->message : "unknown";
    g_clear_error(&error);
    throw std::runtime_error("not a PDF: " + message);
  }
  PdfFacts facts;
  facts.pages = poppler_document_get_n_pages(document);
  // Poppler hands over newly allocated text, or null when the entry is absent. Null becomes an
  // empty string and g_free accepts it.
  auto take = [](gchar* text) {
    std::string result = text ? text : "";
    g_free(text);
    return result;
  };
  facts.title = take(poppler_document_get_title(document));
  facts.creator = take(poppler_document_get_creator(document));
  for (int i = 0; i < facts.pages; ++i) {
    PopplerPage* page = poppler_document_get_page(document, i);
    double w = 0, h = 0;
    poppler_page_get_size(page, &w, &h);
    facts.sizes.emplace_back(w, h);
    // Each page is a reference of its own and must be dropped separately from the document.
    g_object_unref(page);
  }
  g_object_unref(document);
  return facts;
}

// Builds the JSON array for "pages": ids count from 0 and names from 1, so pages(2) holds p0 "Page
// 1" and p1 "Page 2". A count of 0 gives "[]".
std::string pages(int count) {
  std::string list;
  for (int i = 0; i < count; ++i) {
    // The comma goes before each page but the first, since JSON allows none at the end.
    if (i) list += ',';
    list += pageOfRectangles("p" + std::to_string(i), "Page " + std::to_string(i + 1), 2);
  }
  return "[" + list + "]";
}

// The asynchronous form, as the preview service calls it.
Result<PreviewReply> request(ZorlaPreviewProvider& provider, const std::filesystem::path& file) {
  // The promise lives on this stack frame and the callback refers to it. That holds because get()
  // below does not return before the callback has set the value.
  std::promise<Result<PreviewReply>> done;
  auto answer = done.get_future();
  provider.providePreview(FilePreviewRequest{file}, [&done](Result<PreviewReply> reply) {
    done.set_value(std::move(reply));
  });
  return answer.get();
}

TEST(ZorlaPreviewProvider, repliesWithOnePdfPagePerProjectPageAndLogsOneLine) {
  TempFolder dir;
  const auto file = writeFile(dir / "Board.ixa", project(R"("name":"Board","pages":)" + pages(3)));
  // The test and the provider share the sink, so its lines can still be read after the provider is
  // gone.
  auto sink = std::make_shared<RecordingSink>();
  ZorlaPreviewProvider provider(sink);
  auto reply = request(provider, file);
  ASSERT_TRUE(reply.ok()) << reply.error().localizedDescription();
  EXPECT_EQ(reply->contentType, "application/pdf");
  EXPECT_EQ(reply->contentSize, (PreviewSize{960, 600}));
  EXPECT_EQ(reply->title, "Board");
  // Reading the reply's own bytes ties the title and page count to what a viewer would show, not
  // just to the reply's fields.
  const PdfFacts pdf = readPdf(reply->data());
  EXPECT_EQ(pdf.pages, 3);
  EXPECT_EQ(pdf.title, "Board");
  EXPECT_EQ(pdf.creator, "Zorla");
  // Comparing the whole list proves there is exactly one line. It is read as soon as the reply
  // arrives, so the line must be logged before the reply is delivered. The byte count is the size
  // of the PDF, not of the project file.
  EXPECT_EQ(sink->lines(), (std::vector<std::string>{"com.dravenholt.cadrix.qlpreview|preview|served 3 pages, " +
                                                     std::to_string(reply->data().size()) + " bytes"}));
}

TEST(ZorlaPreviewProvider, limitsTheDocumentTo32PagesButLogsEveryPage) {
  TempFolder dir;
  const auto file = writeFile(dir / "Big.ixa", project(R"("name":"Big","pages":)" + pages(40)));
  auto sink = std::make_shared<RecordingSink>();
  ZorlaPreviewProvider provider(sink);
  auto reply = request(provider, file);
  ASSERT_TRUE(reply.ok());
  // The 40 project pages are cut to 32 in the PDF, while the log line below still reports 40.
  EXPECT_EQ(readPdf(reply->data()).pages, 32);
  ASSERT_EQ(sink->lines().size(), 1u);
  EXPECT_NE(sink->lines()[0].find("served 40 pages, "), std::string::npos);
}

TEST(ZorlaPreviewProvider, emptyNameGivesAnEmptyTitleAndNoPagesGiveOneDefaultPage) {
  TempFolder dir;
  const auto file = writeFile(dir / "Empty.ixa", project(R"("name":"","pages":[])"));
  auto sink = std::make_shared<RecordingSink>();
  ZorlaPreviewProvider provider(sink);
  // The direct form returns the reply itself; request() above covers the form with a callback.
  auto reply = provider.providePreview(FilePreviewRequest{file});
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(reply->title, "");
  const PdfFacts pdf = readPdf(reply->data());
  EXPECT_EQ(pdf.pages, 1);
  // The reply keeps the empty name, but the document gets a fallback title. The two are set
  // independently.
  EXPECT_EQ(pdf.title, "Zorla project");
  EXPECT_EQ(pdf.sizes, (std::vector<std::pair<double, double>>{{960, 600}}));
  ASSERT_EQ(sink->lines().size(), 1u);
  // The log counts project pages, so it says 0 although the PDF has one page.
  EXPECT_NE(sink->lines()[0].find("served 0 pages, "), std::string::npos);
}

TEST(ZorlaPreviewProvider, passesReadAndParseErrorsOnAndLogsNothing) {
  TempFolder dir;
  const auto good = writeFile(dir / "good.ixa", project(R"("name":"Good","pages":[])"));
  // The target is a good project, so the ELOOP expected below comes from the link itself. It is
  // the error open gives for a link it was told not to follow.
  ASSERT_EQ(::symlink(good.c_str(), (dir / "link.ixa").c_str()), 0);
  writeFile(dir / "text.ixa", "not JSON at all");
  writeFile(dir / "foreign.ixa", R"({"format":"other","version":1,"id":"x","pages":[]})");
  const auto big = writeFile(dir / "big.ixa", project(R"("pages":[])"));
  ASSERT_EQ(::truncate(big.c_str(), 50'000'000), 0);
  ::mkdir((dir / "folder.ixa").c_str(), 0700);

  struct Case {
    const char* name;
    Error expected;
  };
  // A file that is too big gives the same error as a folder, while a link and a missing file keep
  // their system error codes.
  const Case cases[] = {
      {"link.ixa", Error::posix(ELOOP)},
      {"text.ixa", Error::json("")},
      {"foreign.ixa", IxaError::invalid()},
      {"big.ixa", ProjectFileSafety::notRegularError()},
      {"folder.ixa", ProjectFileSafety::notRegularError()},
      {"missing.ixa", Error::posix(ENOENT)},
  };
  // One sink serves all the cases, so the check after the loop covers each failure.
  auto sink = std::make_shared<RecordingSink>();
  ZorlaPreviewProvider provider(sink);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto reply = request(provider, dir / c.name);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), c.expected);
  }
  EXPECT_TRUE(sink->lines().empty());
}

TEST(ZorlaPreviewProvider, servesConcurrentRequestsAndWaitsForThemWhenDestroyed) {
  TempFolder dir;
  const auto file = writeFile(dir / "Board.ixa", project(R"("name":"Board","pages":)" + pages(4)));
  auto sink = std::make_shared<RecordingSink>();
  // Declared before the provider's block so that they outlive it: callbacks may still be running
  // while the provider is being destroyed.
  std::mutex mutex;
  std::vector<int> pageCounts;
  {
    ZorlaPreviewProvider provider(sink);
    for (int i = 0; i < 6; ++i) {
      provider.providePreview(FilePreviewRequest{file}, [&](Result<PreviewReply> reply) {
        // The PDF is read before the lock is taken, so callbacks can overlap. A failed request
        // records -1, which the comparison below would show.
        const int count = reply.ok() ? readPdf(reply->data()).pages : -1;
        std::lock_guard lock(mutex);
        pageCounts.push_back(count);
      });
    }
  }
  // No lock is needed once the provider is gone. Six entries of 4 mean that its destructor waited
  // for all the callbacks; leaving early would give a shorter list.
  EXPECT_EQ(pageCounts, std::vector<int>(6, 4));
  EXPECT_EQ(sink->lines().size(), 6u);
}

TEST(ZorlaPreviewCommand, writesThePdfOrExplainsWhyNot) {
  TempFolder dir;
  const auto file = writeFile(dir / "Board.ixa", project(R"("name":"Board","pages":)" + pages(3)));
  const auto out = dir / "out.pdf";
  // A PDF someone asked for is an ordinary file of theirs: 0666 less the umask.
  const mode_t previousMask = ::umask(027);
  // The child inherits the mask, which gives 0666 & ~027 = 0640. The mask belongs to the whole
  // process, so it is restored before any check can leave the test.
  auto run = testing::runProgram({ZORLA_PREVIEW_PROGRAM, file.string(), out.string()});
  ::umask(previousMask);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readPdf(testing::readFile(out)).pages, 3);
  struct stat info {};
  ASSERT_EQ(::stat(out.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  // Valid JSON but no project, so the program gets as far as judging the content and fails with 1,
  // not with the usage status 2.
  writeFile(dir / "bad.ixa", "{}");
  auto bad = testing::runProgram({ZORLA_PREVIEW_PROGRAM, (dir / "bad.ixa").string(), (dir / "bad.pdf").string()});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find(ErrorWords::clause(IxaError::invalid())), std::string::npos) << bad.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.pdf"));

  // A missing output argument is a usage error, which scripts can tell from a failed conversion by
  // the status.
  EXPECT_EQ(testing::runProgram({ZORLA_PREVIEW_PROGRAM, file.string()}).status, 2);
}

TEST(ZorlaPreviewCommand, refusesAnOutputThatIsTheInputAndTouchesNothing) {
  TempFolder dir;
  const std::string bytes = project(R"("name":"Board","pages":)" + pages(1));
  const auto file = writeFile(dir / "same.ixa", bytes);
  std::filesystem::create_symlink(file, dir / "link.pdf");
  std::filesystem::create_hard_link(file, dir / "hard.pdf");
  // The folder must exist, because the system resolves "sub/.." step by step and the path would
  // otherwise lead nowhere.
  std::filesystem::create_directories(dir / "sub");
  // Four names for one file: the same path, a symbolic link, a hard link and a detour. Comparing
  // path text would catch only the first.
  const std::filesystem::path outputs[] = {file, dir / "link.pdf", dir / "hard.pdf", dir / "sub" / ".." / "same.ixa"};
  for (const auto& output : outputs) {
    SCOPED_TRACE(output.string());
    auto run = testing::runProgram({ZORLA_PREVIEW_PROGRAM, file.string(), output.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zorla-preview: " + output.string() + ": the output is the input file; nothing was written\n");
    EXPECT_EQ(testing::readFile(file), bytes);
    // Writing a new file and renaming it over the link would keep the input intact but lose the
    // link, so this is checked apart.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.pdf"));
  }
  // The exact listing also shows that no temporary file was left behind.
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"hard.pdf", "link.pdf", "same.ixa", "sub"}));
}

TEST(ZorlaPreviewCommand, replacesOnlyAPdfAndRefusesAnyOtherFileItFinds) {
  TempFolder dir;
  const auto file = writeFile(dir / "design1.ixa", project(R"("name":"Board","pages":)" + pages(2)));
  const std::string other = project(R"("name":"Other","pages":)" + pages(1));
  writeFile(dir / "p2.ixa", other);
  writeFile(dir / "notes.txt", "notes");
  // One character short of the "%PDF" signature, so the name alone does not make it replaceable.
  // An empty file, in contrast, holds nothing to lose and may be replaced.
  writeFile(dir / "short.pdf", "%PD");
  writeFile(dir / "empty.pdf", "");
  std::filesystem::create_directory(dir / "folder.pdf");
  std::filesystem::create_symlink(dir / "p2.ixa", dir / "link.pdf");
  auto first = testing::runProgram({ZORLA_PREVIEW_PROGRAM, file.string(), (dir / "old.pdf").string()});
  ASSERT_EQ(first.status, 0) << first.err;
  // The old content is read before the file is opened for writing. The result still starts as a
  // PDF but is no longer what the program wrote.
  writeFile(dir / "old.pdf", testing::readFile(dir / "old.pdf") + "% kept by nobody");

  struct Case {
    const char* output;
    bool replaced;
  };
  const Case cases[] = {
      {"p2.ixa", false}, {"notes.txt", false}, {"short.pdf", false}, {"folder.pdf", false},
      {"link.pdf", false}, {"old.pdf", true}, {"empty.pdf", true}, {"new.pdf", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const auto output = dir / c.output;
    // is_regular_file follows links, so for link.pdf this holds the content of p2.ixa. Folders and
    // missing files give an empty string.
    const std::string before = std::filesystem::is_regular_file(output) ? testing::readFile(output) : "";
    auto run = testing::runProgram({ZORLA_PREVIEW_PROGRAM, file.string(), output.string()});
    if (c.replaced) {
      EXPECT_EQ(run.status, 0) << run.err;
      // Two pages are those of design1.ixa, so the output was really written from this input.
      EXPECT_EQ(readPdf(testing::readFile(output)).pages, 2);
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "zorla-preview: " + output.string() + ": the output exists and is not a PDF; nothing was written\n");
      if (std::filesystem::is_regular_file(output)) EXPECT_EQ(testing::readFile(output), before);
    }
  }
  // Checked after all the cases, since p2.ixa could be harmed both directly and through link.pdf.
  EXPECT_EQ(testing::readFile(dir / "p2.ixa"), other);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.pdf"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.pdf"));
}

}  // namespace
}  // namespace zorla
